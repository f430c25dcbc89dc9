// A document header that includes the XML parser instead of going through the DOM wrapper.
#pragma once
#include <string>
#include <pugixml.hpp>
