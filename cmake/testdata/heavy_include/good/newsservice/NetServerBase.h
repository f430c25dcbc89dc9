// The TCP server wrapper owns asio.
#pragma once
#include <asio.hpp>
#include <asio/steady_timer.hpp>
