// The DOM wrapper's private header owns the XML parser.
#pragma once
#include <pugixml.hpp>
#include <QImage>
