// The application shell links Qt Widgets.
#pragma once
#include <QMainWindow>
