// Registration of the table module's page classes. The program's start-up calls it once;
// nothing registers itself from a static initialiser.
#pragma once

class TObjManager;

// Registers TSysDoc under class ID 7 with status 0, the general row table under 4001 and its
// row under 15005, and the containers, each with status 1 (not offered as plain table types):
// the frame under 4005, the tabbed group under 4008 and the tree group under 4009.
void RegisterTablePages(TObjManager& registry);
