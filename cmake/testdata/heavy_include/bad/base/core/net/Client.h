// A header beside the HTTP wrapper that includes curl itself.
#pragma once
#  include "curl/curl.h"
