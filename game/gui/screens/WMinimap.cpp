/*
 * Shows a picture of the map around the view centre with coloured blips on top, or cycling noise
 * frames while jammed. Refresh takes the centre from the world view and has the renderer redraw
 * its picture; draw then copies that picture and places the blips. The jammed state lives in the
 * world, so it outlasts this window, and setJammed keeps the flag, zoom buttons and noise timer in
 * step. Map positions are whole quarters of a world unit: multiplied by 4 on the way in, by 0.25
 * on the way out.
 */
#include "game/gui/screens/WMinimap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Options.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WButton.h"
#include "engine/image/Image.h"
#include "engine/math/Saturate.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/world/World.h"

namespace {

/// The world view of the in-game main window; null without one.
WGameWorld* minimapView() {
    WGameMain* main = WGameMain::current();
    return main != nullptr ? main->worldView : nullptr;
}

/// The region of the game bar the zoom steps repaint.
const Rect kMinimapZoomArea(18, 14, 226, 116);

/// A colour channel as a byte; out of range or not a number sticks at an end.
std::uint8_t blipChannel(float value) {
    // Written as a negation so that not-a-number also gives 0. Inside the range the fraction is
    // cut off: 0.5 becomes 127.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<std::uint8_t>(value * 255.0f);
}

}  // namespace

WMinimap::WMinimap(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    noiseTimer.callback = EventCallback(this, &WMinimap::onNoiseTimer);
    const std::int32_t w = width();
    const std::int32_t h = height();
    Font* font = style() != nullptr ? style()->font_console : nullptr;
    const ColorVector yellow = style() != nullptr ? style()->color_buttonYellow : ColorVector(1.0f, 1.0f, 0.0f);
    // Both buttons must exist before the constructor's last step, since setJammed uses them
    // unchecked.
    zoomInButton = new WButton(this, Rect(w - 10, 0, w, 10), EventCallback(this, &WMinimap::zoomIn), font, String("+"),
                               false, yellow, Style::kCentred, false);
    zoomOutButton = new WButton(this, Rect(w - 10, h - 10, w, h), EventCallback(this, &WMinimap::zoomOut), font,
                                String("-"), false, yellow, Style::kCentred, false);
    renderer.setSize(w, h);
    for (std::int32_t i = 0; i < kNoiseFrames; ++i) {
        char name[40];
        // The index follows a fixed 000, so index 3 asks for a name ending in 0003.
        std::snprintf(name, sizeof name, "gui/misc/minimap_noise000%d", static_cast<int>(i));
        noiseFrames_[static_cast<std::size_t>(i)] = imageFormatManager().getImage(String(name), false);
    }
    // A window built during jamming takes the state over from the world and starts the noise;
    // otherwise the first picture is drawn at once.
    if (theWorld != nullptr && theWorld->minimapJammed != 0)
        setJammed(true);
    else
        refresh();
}

// The timer's callback points at this window, so it must not fire after destruction.
WMinimap::~WMinimap() { noiseTimer.stop(); }

bool WMinimap::isTransparent() const { return theWorld != nullptr && theWorld->minimapJammed != 0; }

void WMinimap::draw(DrawContext& context) {
    if (theWorld != nullptr && theWorld->minimapJammed != 0) {
        if (Image* frame = noiseFrames_[static_cast<std::size_t>(noiseFrame)].get())
            context.drawImage(frame, Point(0, 0), nullptr, nullptr);
        return;
    }
    Image* picture = renderer.image();
    // Without a picture the blips are left out too.
    if (picture == nullptr) return;
    context.drawImage(picture, Point(0, 0), nullptr, nullptr);
    const Rect whole(0, 0, width(), height());
    for (const MinimapBlip& blip : blips) {
        const Point at = renderer.toMinimapPoint(blip.position);
        const Color dot(blipChannel(blip.colour.b), blipChannel(blip.colour.g), blipChannel(blip.colour.r), 255);
        // Right and bottom edges are exclusive, so a blip covers 3 by 3 pixels: one at (40, 25)
        // runs from (39, 24) to (42, 27). The window's own rectangle bounds those near the border.
        context.rect(Rect(at.x - 1, at.y - 1, at.x + 2, at.y + 2), dot, 1, &whole);
    }
}

void WMinimap::refresh() {
    WGameWorld* view = minimapView();
    if (theWorld == nullptr || view == nullptr) return;
    dropOldBlips();
    const Vector3 camera = view->viewCentre();
    // A camera x of 12.5 becomes 50. The height comes from the map's view height, not from the
    // camera.
    const Integer3 centre(saturateFloatToInt32(camera.x * 4.0),
                          saturateFloatToInt32(theWorld->map.getViewHeight() * 4.0),
                          saturateFloatToInt32(camera.z * 4.0));
    // Centre and view frame are set before the renderer draws, so the new picture shows the
    // current view.
    renderer.setCentre(centre);
    renderer.setViewFrame(centre, Point(view->width(), view->height()));
    renderer.draw(theWorld->map, view->getPlayer());
    invalidate();
}

void WMinimap::setJammed(bool on) {
    // The flag is written before the repaint is requested, because draw and isTransparent read it
    // from the world.
    if (theWorld != nullptr) theWorld->minimapJammed = on ? 1 : 0;
    zoomInButton->setVisible(!on);
    zoomOutButton->setVisible(!on);
    // Started once only: every start enters the timer in the list again.
    noiseTimer.stop();
    if (on) {
        noiseTimer.start(kNoisePeriodMs, true);
    } else {
        noiseTimer.repeat = 0;
        noiseTimer.period = 0;
        noiseTimer.due = 0;
    }
    invalidate();
}

void WMinimap::addBlip(const Integer3& position, const ColorVector& colour) {
    dropOldBlips();
    invalidateRect(kMinimapZoomArea);
    MinimapBlip blip;
    blip.position = position;
    // Stamped with the mission clock, the same one dropOldBlips compares against.
    blip.time = theWorld != nullptr ? theWorld->nextTickTime : 0.0f;
    blip.colour = colour;
    blips.push_back(blip);
}

void WMinimap::dropOldBlips() {
    // A trigger that pings every tick must not grow the list for the whole mission.
    const float now = theWorld != nullptr ? theWorld->nextTickTime : 0.0f;
    // A blip aged exactly kBlipLife goes, and so does one whose age is not a number, as the
    // negated test catches both.
    std::erase_if(blips, [now](const MinimapBlip& blip) { return !(now - blip.time < kBlipLife); });
}

bool WMinimap::onMousePress(const Point& point, std::uint8_t, std::uint16_t) {
    // The press counts as handled even while paused, but the view stays put.
    if (theWorld == nullptr || theWorld->paused != 0) return true;
    const Integer3 target = renderer.toMapPosition(point);
    if (WGameWorld* view = minimapView()) {
        // Turns quarters back into world units: a target x of 50 sends the view to 12.5.
        view->glideTo(Vector3(static_cast<float>(target.x) * 0.25f, static_cast<float>(target.y) * 0.25f,
                              static_cast<float>(target.z) * 0.25f));
    }
    renderer.setCentre(target);
    refresh();
    return true;
}

void WMinimap::zoomBy(float factor) {
    const float scale = renderer.scale() * factor;
    renderer.setScale(scale);
    // The option stores the scale read back from the renderer, not the product computed above.
    Options::instance().minimapZoom = renderer.scale();
    if (WGameWorld* view = minimapView(); view != nullptr && theWorld != nullptr)
        renderer.draw(theWorld->map, view->getPlayer());
    invalidateRect(kMinimapZoomArea);
}

void WMinimap::zoomIn(Event*) {
    if (renderer.scale() < kLargestScale) zoomBy(1.5f);
}

void WMinimap::zoomOut(Event*) {
    // Two thirds undoes one zoom-in step: 1.0 goes to 1.5 and back to 1.0.
    if (renderer.scale() > kSmallestScale) zoomBy(2.0f / 3.0f);
}

void WMinimap::onNoiseTimer(TimerTickEvent*) {
    // The remainder keeps the index below kNoiseFrames, which draw relies on when it indexes the
    // frames.
    noiseFrame = (noiseFrame + 1) % kNoiseFrames;
    invalidate();
}
