#include "platform/ui/fontwarmup.h"

#include <fontconfig/fontconfig.h>

namespace platform {

// FcInit is idempotent and thread-safe: whichever caller comes second finds the configuration made.
FontConfigWarmUp::FontConfigWarmUp() : m_thread([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() = default;

} // namespace platform
