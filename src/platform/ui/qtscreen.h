#pragma once
#include "platform/platform.h"

namespace platform {

// The primary screen.
class QtScreen : public Screen {
public:
    QSize size() const override;
    QImage grab() override;
};

} // namespace platform
