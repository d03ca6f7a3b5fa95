#pragma once
// The front end's root window: black, as large as its parent, holding one
// screen at a time in its centre. A screen is replaced by constructing the
// next one on the menu manager, which closes the old one.

#include <cstdint>

#include "engine/gui/WWindow.h"

class WMenuManager : public WWindow {
public:
    /// As large as the parent; its first screen is a title menu.
    explicit WMenuManager(WWindow* parent);
    ~WMenuManager() override;

    void draw(DrawContext& context) override;
    /// Handed to the screen as a cancel (16): the screen decides what follows.
    /// Without a screen the front end has lost its way: a fatal report.
    void tryClose(std::int32_t result) override;
    /// Closes the screen held so far, then links and centres the new one.
    void addChild(WWindow* child, bool atBottom) override;
    void onParentResized(const Point& parentSize) override;

    /// The screen in the centre; negative offsets when it is the larger.
    void centreChild();
    /// The screen it holds, or null.
    WWindow* screen() const { return firstChild(); }

    /// The fatal report's source line.
    static constexpr std::int32_t kLostScreenLine = 121;
};
