// Start-up of the document framework's page layer. The program and the tests call it once,
// before any page is read; nothing registers itself from a static initialiser.
#pragma once

#include <string>

// Registers the document classes (5000 and 8000 TDoc, 10000 and 12000 TAllDoc, 10001 TSjDoc, then the memo
// record classes), the memory data saver under IDataSaver in the service container and reads the
// current user's name ("UserName" of the program's "System" settings) and loads the shared
// "FuncLib" library of the system folder. Calling it again does nothing.
void InitializeDataPages();

// The user name the modification records carry.
const std::string& CurrentUserName();
