// Test headers may include what they need.
#pragma once
#include <QWidget>
#include <asio.hpp>
