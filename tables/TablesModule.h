// Registration of the table module's page classes. The program's start-up calls it once;
// nothing registers itself from a static initialiser.
#pragma once

class TObjManager;

// Registers TSysDoc under class ID 7 with status 0 and the tabbed group under 4008 with status
// 1 (a container: not offered as a plain table type).
void RegisterTablePages(TObjManager& registry);
