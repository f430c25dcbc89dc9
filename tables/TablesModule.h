// Registration of the table module's page classes. The program's start-up calls it once;
// nothing registers itself from a static initialiser.
#pragma once

class TObjManager;

// Registers TSysDoc under class ID 7 with status 0 and TFrame under 4005 with status 1.
void RegisterTablePages(TObjManager& registry);
