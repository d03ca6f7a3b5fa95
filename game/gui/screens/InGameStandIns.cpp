/*
 * Builds a fixed-size panel that can hold one pause of the World. The constructor takes the pause,
 * and closing and deletion both release it through tearDown, with pausing_ recording whether it is
 * still held.
 */
#include "game/gui/screens/InGameStandIns.h"

#include "engine/display/DrawContext.h"
#include "game/world/World.h"

WInGameStandIn::WInGameStandIn(WWindow* parent, const char* name, const Point& size, const Arguments& arguments)
    : WWindow(parent, Rect(0, 0, size.x, size.y)), name_(name), arguments_(arguments) {
    // Without a World no pause is taken, so pausing_ stays false and nothing is released later.
    if (arguments.pauses && theWorld != nullptr) {
        theWorld->setPaused(true);
        pausing_ = true;
    }
}

WInGameStandIn::~WInGameStandIn() { tearDown(); }

void WInGameStandIn::onClose() { tearDown(); }

void WInGameStandIn::tearDown() {
    if (!pausing_) return;
    pausing_ = false;
    if (theWorld != nullptr) theWorld->setPaused(false);
}

void WInGameStandIn::draw(DrawContext& context) {
    const Rect all(0, 0, width(), height());
    context.rect(all, Color(40, 30, 30, 255), 1, nullptr);
    context.rect(all, Color(150, 170, 170, 255), 0, nullptr);
}
