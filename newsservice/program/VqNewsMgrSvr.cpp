// The news service daemon.
#include "newsservice/VqNewsMgrSvrProgram.h"

int main(int argc, char** argv) { return RunVqNewsMgrSvr(argc, argv); }
