#pragma once
// A window that takes every press and counts them: what lies beneath a
// window that should take the clicks itself.

#include <cstdint>

#include "engine/gui/WWindow.h"

namespace controltest {

class PressCounter : public WWindow {
public:
    using WWindow::WWindow;
    bool onMousePress(const Point&, std::uint8_t, std::uint16_t) override {
        ++presses;
        return true;
    }
    int presses = 0;
};

}  // namespace controltest
