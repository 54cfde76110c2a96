#pragma once
#include "platform/platform.h"

namespace platform {

// The services of the desktop the program runs on. Needs a QApplication.
Platform makeRealPlatform();

} // namespace platform
