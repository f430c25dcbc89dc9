// The start-up of LumtrexPrinter: the GUI program's list of every module, then the shell's own
// steps in their order (start-up init, shell pages, the bid document window, the working
// folder, the bid tables' settings, the application macro host and its links, the project
// selection dialog, the batch print launcher, the print module's hook).
#pragma once

#include <memory>
#include <span>

#include "startup/Startup.h"

std::span<const TStartupStep> ProgramStartup();

class TMainFormView;
class QString;

// The program body after the start-up list: the cipher of enciphered packets (Blowfish), the
// program's log, the product's macro host, the application title,
// the main window (bound as the main-form object, its macro host as the application macro host),
// the start-up hook, the tip of the day; the window is shown. None when the window's creation failed (the program then ends).
std::unique_ptr<TMainFormView> CreateProgramWindow();
// Ends the program body: the main-form object and the application macro host are unbound.
void ReleaseProgramWindow(std::unique_ptr<TMainFormView> window);
