#pragma once
// The in-game screens the dispatcher opens, as stand-ins until their own
// screens exist: windows of fixed sizes that record what they were built
// with. The pausing ones hold one pause level of the World from construction
// to their close (or their deletion when never closed).

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "game/world/EntityHandle.h"

class Client;
class WMapWindow;

class WInGameStandIn : public WWindow {
public:
    /// What the dispatcher gave the screen.
    struct Arguments {
        EntityHandle unit;
        std::int32_t mode = 0;
        bool pauses = false;
    };

    WInGameStandIn(WWindow* parent, const char* name, const Point& size, const Arguments& arguments);
    ~WInGameStandIn() override;

    /// A dark panel with a light frame, so a covered view shows it is covered.
    void draw(DrawContext& context) override;
    void onClose() override;

    const char* name() const { return name_; }
    const Arguments& arguments() const { return arguments_; }

private:
    /// Runs once: at the close, or at the deletion of a window never closed.
    void tearDown();

    const char* name_;
    Arguments arguments_;
    bool pausing_ = false;
};

/// The fixed sizes: the squad equipment screen and the loot, steal and barter
/// windows share the 800 x 472 column above the bar, half each.
namespace ingamesize {
inline constexpr Point kHalfColumn{400, 472};
inline constexpr Point kDialog{320, 240};
inline constexpr Point kPauseSize{200, 60};
}  // namespace ingamesize
