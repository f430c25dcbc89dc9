// A view header in a ui/ folder.
#pragma once
#include <QAbstractScrollArea>
#include <QtWidgets/QDialog>
