// A table engine header that pulls in a widget.
#pragma once
#include <QWidget>
