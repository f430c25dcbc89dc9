// The news service daemon.
#include "VqNewsMgrSvrProgram.h"

int main(int argc, char** argv) { return RunVqNewsMgrSvr(argc, argv); }
