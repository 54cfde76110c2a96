#pragma once
// Reads what softwaregl decides on: the environment, the GPU device nodes and, on X11, whether the
// server renders directly. One round trip to the display; no GL library is touched.

#include "platform/softwaregl.h"

namespace platform {

softwaregl::Facts readGlFacts();

} // namespace platform
