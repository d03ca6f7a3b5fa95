#pragma once
// What the save and load screens share: each sits centred on its parent,
// Escape and its cancel button close it with kResultCancel, Enter runs the
// screen's own action, and no key passes it.

#include <cstdint>

#include "engine/gui/WPicture.h"

class WSaveScreen : public WPicture {
public:
    static constexpr std::int32_t kResultOk = 4;
    static constexpr std::int32_t kResultCancel = 16;
    static constexpr std::uint8_t kEnterKey = 10;
    static constexpr std::uint8_t kEscapeKey = 11;

    /// Enter runs the screen's action, Escape cancels; every key stops here.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;
    void onCancel(Event* event);

protected:
    using WPicture::WPicture;
    /// What Enter does; nothing unless the screen has an action for it.
    virtual void onEnter() {}
};
