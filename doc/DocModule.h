// Start-up of the document layer: its one registration function. The program and the tests
// call it once, before any page is read; nothing registers itself from a static initialiser.
#pragma once

#include <string>

// The document layer's registrations, in this order: the document classes (5000 and 8000 TDoc,
// 10000 and 12000 TAllDoc, 10001 TSjDoc), the memo record classes (15010, 15011); the storage
// classes and, in the service container, the zip, compound-file and remote containers, both
// storage managers, the document storages, the identity factory and the memory data saver
// under IDataSaver (registrations already present are kept); the remote file service's
// parameter packets in the class-name registry. Then reads the current user's name
// ("UserName" of the program's "System" settings) and loads the shared "FuncLib" library of
// the system folder. Calling it again does nothing.
void InitializeDataPages();

class TBindings;
// Binds what the document layer gives the rest of the program: the identity of the user
// running the process (BUserAuther: the remote file service's requests and the lock owner) and
// the object clipboard's record count that tables offer "paste" by (BTableClipboardCount).
void BindDocServices(TBindings& bindings);

// The user name the modification records carry.
const std::string& CurrentUserName();
