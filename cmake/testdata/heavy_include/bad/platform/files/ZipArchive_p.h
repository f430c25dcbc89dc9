// The archive wrapper owns libzip, not the XML parser.
#pragma once
#include <zip.h>
#include <pugixml.hpp>
