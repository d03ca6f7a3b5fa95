#pragma once
// What the smoke tests that watch a running mission share: a screenshot of
// the virtual display with the living characters' screen points, found as
// the map places their pictures, so a test can look where each one stands.

#include <cstdint>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/render/Render.h"
#include "game/entity/actor/Actor.h"
#include "game/world/World.h"
#include "main/tests/ScreenProbe.h"
#include "platform/window/XTestInput.h"

namespace screenprobe {

/// Where a character's picture lies around the screen point of its position
/// (the display's 800 x 600 scaled to the screen's 1024 x 768).
inline constexpr int kFigureLeft = -40, kFigureRight = 40, kFigureTop = -77, kFigureBottom = 20;
/// The world view ends where the 128-pixel game bar begins (472 of 600 rows).
inline constexpr int kViewBottom = 472 * 128 / 100;

/// The screen and the characters on it at one tick.
struct CharacterFrame {
    std::int32_t tick = 0;
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    /// Living characters' screen points and world positions, in table order.
    std::vector<Point> points;
    std::vector<Vector3> positions;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    /// The whole picture lies in the world view, above the bar.
    bool onScreen(const Point& p) const {
        return p.x + kFigureLeft >= 0 && p.x + kFigureRight < width && p.y + kFigureTop >= 0 &&
               p.y + kFigureBottom < kViewBottom;
    }
    int outlinePixelsAround(const Point& p) const {
        int n = 0;
        for (int y = p.y + kFigureTop; y < p.y + kFigureBottom; ++y) {
            for (int x = p.x + kFigureLeft; x < p.x + kFigureRight; ++x) n += isOutline(at(x, y)) ? 1 : 0;
        }
        return n;
    }
    /// Called before a tick: the screen shows the state the World is in,
    /// drawn by the view from the projection it left.
    bool capture() {
        tick = theWorld->tickCount;
        points.clear();
        positions.clear();
        if (!platform::xtest::screenImage(pixels, width, height)) return false;
        Render* render = theWorld->map.getRender();
        if (render == nullptr || render->view().width() <= 0 || render->view().height() <= 0) return false;
        const Point centre = render->viewCentre();
        for (std::size_t slot = 1; slot < theWorld->table().size(); ++slot) {
            auto* actor = dynamic_cast<Actor*>(theWorld->lookup(theWorld->handleOfSlot(slot)));
            if (actor == nullptr || !actor->isAlive()) continue;
            // As the map places an entity's picture on the display, then as
            // full screen fits the display to the screen.
            const Point p = theWorld->map.projection().worldToScreen(actor->worldPosition() + actor->drawingOffset);
            points.emplace_back((p.x + centre.x) * 128 / 100, (p.y + centre.y) * 128 / 100);
            positions.push_back(actor->worldPosition());
        }
        return true;
    }
};

}  // namespace screenprobe
