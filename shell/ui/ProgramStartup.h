// The start-up of LumtrexPrinter as one list: every module's registrations and Qt side, the
// shell's modules (start-up init, shell pages, the bid document window, the working folder,
// the bid tables' settings, the application macro host and its links, the project selection
// dialog, the batch print launcher, the spreadsheet server), then the program body: the
// cipher of enciphered packets (Blowfish), the program's log, the product's macro host, the
// application title, the main window (bound as the main-form object, its macro host as the
// application macro host), the print module, the tip of the day, the shown window.
#pragma once

#include <memory>
#include <span>

#include "startup/Startup.h"

class TMainFormView;

// The whole list, in order.
std::span<const TStartupStep> ProgramStartup();
// The list up to the program body: the modules, without a window.
std::span<const TStartupStep> ProgramModules();

// Runs the program body (the rest of the list, after ProgramModules) and hands over the shown
// main window; none when the window's creation failed and told the user so (the program then
// ends). Any other failure passes on, the window released.
std::unique_ptr<TMainFormView> CreateProgramWindow();
// Runs the whole list: ProgramModules(), then CreateProgramWindow().
std::unique_ptr<TMainFormView> StartProgram();
// Ends the program body: the main-form object and the application macro host are unbound.
void ReleaseProgramWindow(std::unique_ptr<TMainFormView> window);
