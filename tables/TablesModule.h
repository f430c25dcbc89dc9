// Registration of the table module's page classes. The program's start-up calls it once;
// nothing registers itself from a static initialiser.
#pragma once

class TObjManager;

// Registers TSysDoc under class ID 7 with status 0, the tabbed group under 4008 and the tree
// group under 4009, both with status 1 (containers: not offered as plain table types).
void RegisterTablePages(TObjManager& registry);
