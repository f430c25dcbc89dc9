// A print header that names a Widgets header by its module path.
#pragma once
#include <QtWidgets/QDialog>
