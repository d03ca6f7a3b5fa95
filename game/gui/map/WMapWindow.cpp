/*
 * Scrolls and draws the World's map in a window and turns mouse drags into unit selection. The
 * view position lives in the World's map projection, and key steps, edge steps, glides and jumps
 * end in setViewCentre, which limits the position, moves the sound listener and then shifts the
 * old pixels or asks for a repaint. Each tick prepares the map, hands its dirty areas to the
 * window and plans the next glide step; draw then renders the map and the band over it. Press,
 * move and release build the band, and release matches the last drawn objects against the viewing
 * player's squad. Entities are held as handles wherever a callback may remove them.
 */
#include "game/gui/map/WMapWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/GameCursors.h"
#include "engine/display/Display.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WWindowManager.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapManager.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "engine/status/Status.h"
#include "engine/time/Clock.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/World.h"

namespace {

// Brings the diagonal scroll directions to length 1, so one step of 2 units changes x and z by
// about 1.41 each.
constexpr float kInverseSqrt2 = 0.70710678f;
// Selection has no list of its own: it is this bit in each unit's mapFlags, toggled when a band is
// released and read by forSelectedUnits.
constexpr std::uint8_t kSelectedFlag = MapObject::kMarked;
/// Drawn objects with this map flag are never picked.
constexpr std::uint8_t kPickSkipFlag = 0x01;
constexpr std::int64_t kLongGlideMs = 300;
// The longest distance a glide shows, in map units. A farther target is approached by a jump to
// this distance first.
constexpr float kGlideRun = 10.0f;

/// The entity of a drawn map object; null for tiles, skipped objects and stale ones.
Entity* pickableEntity(MapObjectCore* object) {
    // The tile test must come before the static_cast below, which is valid only for objects that
    // are map entities.
    if (object == nullptr || object->isTileInstance()) return nullptr;
    auto* mapEntity = static_cast<MapEntity*>(object);
    if ((mapEntity->mapFlags & kPickSkipFlag) != 0) return nullptr;
    // Null also for a map entity that is not an Entity, so callers need just one test.
    return dynamic_cast<Entity*>(mapEntity);
}

Rect moved(const Rect& r, const Point& d) { return Rect(r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y); }

}  // namespace

// The scroll directions stand in the order up, down, left, right, the index order that the key,
// latch, step and edge arrays share. Changing one order means changing the setters in the header
// too.
WMapWindow::WMapWindow(WWindow* parent, MapViewer* viewer, const Rect& rect)
    : WWindow(parent, rect),
      viewer_(viewer),
      scrollTimer_(EventCallback(this, &WMapWindow::onScrollTimer)),
      scrollDirections_{Vector3(1.0f, 0.0f, 1.0f) * kInverseSqrt2, Vector3(-1.0f, 0.0f, -1.0f) * kInverseSqrt2,
                        Vector3(-1.0f, 0.0f, 1.0f) * kInverseSqrt2, Vector3(1.0f, 0.0f, -1.0f) * kInverseSqrt2},
      glideTimer_(EventCallback(this, &WMapWindow::onGlideTimer)) {
    if (theWorld != nullptr) {
        if (Render* render = theWorld->map.getRender()) render->setViewCentred(rect);
    }
}

// Both timers call back into this window, so they are stopped and their callbacks emptied before
// the members go.
WMapWindow::~WMapWindow() {
    controls::stopTimer(scrollTimer_);
    controls::stopTimer(glideTimer_);
    scrollTimer_.callback = EventCallback();
    glideTimer_.callback = EventCallback();
}

bool WMapWindow::hasMission() {
    return theWorld != nullptr && theWorld->map.getRender() != nullptr && theWorld->map.renderState() != nullptr;
}

bool WMapWindow::inEditor() { return MapEditorHooks::current().editorMainWindowExists(); }

// ---- Viewing player -------------------------------------------------------------

Player* WMapWindow::getPlayer() {
    if (theWorld == nullptr || viewer_ == nullptr) return nullptr;
    std::vector<Player>& players = theWorld->players;
    const std::int32_t number = viewer_->viewingPlayerNumber();
    // The cached index is checked against both the list size and the viewer's current number, so a
    // shortened list or a viewer who changes player leads to a new search. The returned pointer is
    // good only until the list changes; callers fetch it again after anything that might do that.
    if (cachedPlayer_ >= 0 && static_cast<std::size_t>(cachedPlayer_) < players.size() &&
        players[static_cast<std::size_t>(cachedPlayer_)].index == number) {
        return &players[static_cast<std::size_t>(cachedPlayer_)];
    }
    cachedPlayer_ = -1;
    for (std::size_t i = 0; i < players.size(); ++i) {
        if (players[i].index == number) {
            cachedPlayer_ = static_cast<std::int32_t>(i);
            return &players[i];
        }
    }
    return nullptr;
}

// Calls f with the handle of each living, selected squad unit, in squad order, until f returns
// true. It walks the squad itself and not a copy, so f must not add or remove members.
template <typename F>
void WMapWindow::forSelectedUnits(F&& f) {
    Player* player = getPlayer();
    if (player == nullptr) return;
    for (EntityHandle member : player->squad) {
        Entity* entity = liveEntity(member);
        if (entity == nullptr || (entity->mapFlags & kSelectedFlag) == 0 || !entity->isAlive()) continue;
        if (f(member)) return;
    }
}

EntityHandle WMapWindow::singleSelectedUnit() {
    EntityHandle found;
    std::int32_t count = 0;
    forSelectedUnits([&](EntityHandle unit) {
        found = unit;
        // Stops at the second unit: the count is then 2, which is enough to know that the answer
        // is an empty handle.
        return ++count > 1;
    });
    return count == 1 ? found : EntityHandle();
}

EntityHandle WMapWindow::firstSelectedUnit() {
    EntityHandle found;
    forSelectedUnits([&](EntityHandle unit) {
        found = unit;
        return true;
    });
    return found;
}

bool WMapWindow::hasSeveralSelected() {
    std::int32_t count = 0;
    forSelectedUnits([&](EntityHandle) { return ++count > 1; });
    return count > 1;
}

EntityHandle WMapWindow::nextDrawnEntity(const Point&, EntityHandle previous) {
    if (theWorld == nullptr) return EntityHandle();
    std::vector<EntityHandle> drawn;
    const std::vector<MapObjectCore*>& objects = theWorld->map.drawnObjects();
    // The list runs from bottom to top, so it is read backwards. Objects drawn as A, B, C become
    // C, B, A: after C comes B, and after A, the last, the search starts again at C.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (Entity* entity = pickableEntity(*it)) drawn.push_back(entity->ownHandle);
    }
    if (drawn.empty()) return EntityHandle();
    const auto at = std::find(drawn.begin(), drawn.end(), previous);
    if (at == drawn.end() || at + 1 == drawn.end()) return drawn.front();
    return *(at + 1);
}

// ---- Coordinates --------------------------------------------------------------------

Integer3 WMapWindow::screenToWorld(const Point& point) const {
    if (theWorld == nullptr) return Integer3();
    const MapProjection& projection = theWorld->map.projection();
    Render* render = theWorld->map.getRender();
    const Point half = render != nullptr ? render->viewOffset() : Point();
    // Integer map positions count heights in quarters of the projection's unit: an origin height
    // of 2.5 becomes 10.
    const std::int32_t height = MapProjection::truncate(projection.origin().y * 4.0f);
    // The projection works relative to the view offset, so the offset is taken off here and added
    // back in worldToScreen. Both must use the same offset or the two conversions no longer match.
    return projection.screenToWorld(Point(point.x - half.x, point.y - half.y), height);
}

Point WMapWindow::worldToScreen(const Integer3& position) const {
    if (theWorld == nullptr) return Point();
    Render* render = theWorld->map.getRender();
    const Point half = render != nullptr ? render->viewOffset() : Point();
    const Point p = theWorld->map.projection().worldToScreenInt(position);
    return Point(p.x + half.x, p.y + half.y);
}

// ---- Moving the view ----------------------------------------------------------------

Vector3 WMapWindow::viewCentre() const { return theWorld != nullptr ? theWorld->map.projection().origin() : Vector3(); }

void WMapWindow::setViewCentre(const Vector3& position) {
    if (theWorld == nullptr) return;
    MapManager& map = theWorld->map;
    Vector3 p = position;
    if (!inEditor()) {
        // The play area may be empty or inverted in a damaged mission: the lower bound wins.
        const std::array<float, 4>& area = map.getPlayArea();
        // The order of max and min matters, and std::clamp would not do, as it requires ordered
        // bounds. With bounds 10 and 5, an x of 7 gives min 5, then max 10.
        p.x = std::max(area[0], std::min(p.x, area[2]));
        p.z = std::max(area[1], std::min(p.z, area[3]));
    }
    MapProjection& projection = map.projection();
    // Compared after limiting, so pushing on against the edge of the play area costs no redraw.
    if (p == projection.origin()) return;

    // Must be read before setOrigin, which changes the offsets; the difference is how far the
    // picture moves.
    const Point oldOffset(projection.offsetX(), projection.offsetY());
    projection.setOrigin(p);
    map.setListsChanged(true);

    constexpr float kInverseSqrt3 = 0.57735027f;
    const Vector3 viewDirection = Vector3(1.0f, -1.0f, 1.0f) * kInverseSqrt3;
    // The listener sits 5 units back from the centre against the view direction, which is about
    // 2.89 less in x and z and 2.89 more in height.
    const Vector3 listener = p + viewDirection * -5.0f;
    soundManager().setListenerPosition(listener.x, listener.y, listener.z);

    // A hidden window still moves the World's view and the listener; only the painting is skipped.
    if (!isVisible()) return;
    Render* render = map.getRender();
    if (render == nullptr || render->needsFullRedraw()) {
        invalidate();
    } else {
        // Old minus new: if the offset falls from 100 to 90, delta is 10 and the pixels move 10 to
        // the left, which is why -delta is used below.
        const Point delta(oldOffset.x - projection.offsetX(), oldOffset.y - projection.offsetY());
        if (delta.x != 0 || delta.y != 0) {
            if (!scrollPixels(delta)) invalidate();
            // What the map recorded in window coordinates moved with the pixels.
            map.shiftScreenRects(Point(-delta.x, -delta.y));
            map.scrollDirtyRegion(-delta.x, -delta.y);
        }
    }
    // The map has moved under a resting pointer, so the move handler runs as if the mouse had
    // moved. A band being dragged is thereby handed to the map again.
    onMouseMove(mousePos(), 0);
}

// The checks that can refuse come before the first change to the screen, so after false the caller
// can simply repaint the whole window.
bool WMapWindow::scrollPixels(const Point& delta) {
    WWindowManager* manager = windowManager();
    Display* display = manager != nullptr ? manager->display() : nullptr;
    if (display == nullptr || !display->canScroll() || display->getScreenImage() == nullptr) return false;

    const Rect local(0, 0, width(), height());
    // Pixels of windows over this one would move too: only a fully visible view scrolls.
    Region visible;
    visible.addRect(local);
    visibleRegion(visible, true);
    Region hidden;
    hidden.addRect(local);
    hidden.subtractRegion(visible);
    if (!hidden.empty()) return false;

    const Point origin = screenOrigin();
    const Rect screen = moved(local, origin);
    const Point to(screen.left - delta.x, screen.top - delta.y);
    display->scroll(screen, to, &screen);

    // The part of the window that still shows valid pixels after the move. In a window of 800 x
    // 600 with delta (10, 0) it is (0, 0, 790, 600), and the strip from 790 to 800 must be
    // painted. A move larger than the window keeps nothing, and the whole window is repainted.
    const Rect kept = moved(local, Point(-delta.x, -delta.y)).intersected(local);
    if (kept.left < kept.right && kept.top < kept.bottom) manager->addBlittedRect(moved(kept, origin));

    Region uncovered;
    uncovered.addRect(local);
    if (kept.left < kept.right && kept.top < kept.bottom) uncovered.subtractRect(kept);
    // Areas waiting to be painted were painted at their old place: they wait at the new one too.
    Region pending(manager->dirtyRegion(), Point(-origin.x, -origin.y));
    // Cut to the window before the shift: dirty areas outside it belong to pixels that did not
    // move.
    pending.intersectRect(local);
    pending.offset(Point(-delta.x, -delta.y));
    uncovered.addRegion(pending);
    // A cursor drawn into the picture is moved along with the pixels. Both its own place and the
    // place its copy landed on need painting.
    if (!manager->usesHardwareCursor()) {
        const Rect cursor = manager->cursorRect();
        if (cursor.left < cursor.right && cursor.top < cursor.bottom) {
            const Rect cursorLocal = moved(cursor, Point(-origin.x, -origin.y));
            uncovered.addRect(cursorLocal);
            uncovered.addRect(moved(cursorLocal, Point(-delta.x, -delta.y)));
        }
    }
    // The cursor rectangles and the shifted areas can reach past the window's edges.
    uncovered.intersectRect(local);
    if (!uncovered.empty()) invalidateRegion(uncovered);
    return true;
}

void WMapWindow::centreOn(const Vector3& position) {
    // Clearing the flag stops further steps from tick; stopping the timer drops a step already
    // planned, which would otherwise pull the view back to the old glide.
    gliding_ = 0;
    controls::stopTimer(glideTimer_);
    setViewCentre(position);
}

// Only sets up the glide; tick carries it out. A target 40 units away starts from 10 units before
// it and takes 300 ms. Within 10 units the time grows with the squared distance: 5 units give 25 /
// 100 * 300 = 75 ms, and 10 units give 300 ms, so the two cases meet.
void WMapWindow::glideTo(const Vector3& target) {
    const Vector3 current = viewCentre();
    const Vector3 away = current - target;
    const float squared = away.lengthSquared();
    const std::int64_t now = currentTimeMs();
    if (squared > kGlideRun * kGlideRun) {
        glideStart_ = target + away * (kGlideRun / std::sqrt(squared));
        glideDuration_ = kLongGlideMs;
    } else {
        glideStart_ = current;
        glideDuration_ = static_cast<std::int64_t>(squared / 100.0f * 300.0f);
    }
    glideEnd_ = now + glideDuration_;
    glideTarget_ = target;
    gliding_ = 1;
}

void WMapWindow::glideStep() {
    const std::int64_t now = currentTimeMs();
    // A glide of no length is over at once (and must not divide by zero).
    const float r =
        glideDuration_ > 0 ? static_cast<float>(glideEnd_ - now) / static_cast<float>(glideDuration_) : 0.0f;
    // r is the share of time left: 75 ms of 300 gives 0.25, and the point lies at 0.75 of the way.
    // Once time is up the flag falls, but the step below is still planned, so the view lands on
    // the target.
    gliding_ = r > 0.0f ? 1 : 0;
    // A late frame makes r negative; the limit keeps the point from running past the target.
    const float t = std::min(1.0f - r, 1.0f);
    glidePoint_ = glideStart_ + (glideTarget_ - glideStart_) * t;
    controls::restartTimer(glideTimer_, 1, false);
}

void WMapWindow::onGlideTimer(Event*) {
    controls::stopTimer(glideTimer_);
    setViewCentre(glidePoint_);
}

void WMapWindow::setKeyScroll(std::size_t direction, bool on) {
    // Tested before the flag is overwritten, so only a new press restarts the count. Repeated
    // calls for a key already held leave its delay running.
    if (on && keyScroll_[direction] == 0) keySteps_[direction] = 0;
    keyScroll_[direction] = on ? 1 : 0;
    // Releasing the key does not clear the latch; onScrollTimer does so after a step. A press and
    // release between two timer events thus still moves the view.
    if (on) latchedKeys_[direction] = 1;
    updateScrollTimer();
}

void WMapWindow::setEdgeScroll(std::size_t direction, bool on) {
    edgeScroll_[direction] = on ? 1 : 0;
    updateScrollTimer();
}

void WMapWindow::stopKeyScroll() {
    keyScroll_.fill(0);
    updateScrollTimer();
}

void WMapWindow::updateScrollTimer() {
    const auto any = [](const std::array<std::uint8_t, 4>& flags) {
        return std::any_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; });
    };
    // Looks at the latches and not at the held keys, so the timer lives on until a short tap has
    // had its step.
    if (any(latchedKeys_) || any(edgeScroll_)) {
        // A period of zero stands for a stopped timer. A running one is left alone, so further key
        // or edge events don't disturb its rhythm.
        if (scrollTimer_.period == 0) controls::restartTimer(scrollTimer_, kScrollPeriodMs, true);
        return;
    }
    controls::stopTimer(scrollTimer_);
    if (inEditor()) invalidate();
}

void WMapWindow::onScrollTimer(Event*) {
    if (theWorld == nullptr || theWorld->paused != 0) return;
    // While a band with some area is open the view stays still. These early returns leave latches
    // and timer as they are, so scrolling goes on once the obstacle is gone.
    if (band_.left < band_.right && band_.top < band_.bottom) return;
    if (const InGameWindow* main = theWorld->handler != nullptr ? theWorld->handler->inGameWindow() : nullptr;
        main != nullptr && !main->isPlainGameView())
        return;
    // A glide sets the centre from its own start and target, so scroll steps made meanwhile would
    // be overwritten.
    if (gliding_ != 0) return;

    Vector3 p = viewCentre();
    for (std::size_t i = 0; i < 4; ++i) {
        if (latchedKeys_[i] == 0) continue;
        const std::uint8_t step = keySteps_[i];
        if (step < kKeyRepeatFromStep) keySteps_[i] = static_cast<std::uint8_t>(step + 1);
        // Uses the count from before the increase. Counts 0 and 4 move, 1 to 3 wait, and from then
        // on the count rests at 5 and moves each time. The second step thus comes four periods,
        // 268 ms, after the first, and the small counter cannot overflow.
        if (step == 0 || step >= kKeyRepeatFromStep - 1) p += scrollDirections_[i] * kScrollStep;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        // Edges scroll without a delay and add to the keys: the same direction from both moves 4
        // units, opposite directions cancel out.
        if (edgeScroll_[i] != 0) p += scrollDirections_[i] * kScrollStep;
    }
    setViewCentre(p);
    // The step has been made, so only keys still held stay latched. This must precede
    // updateScrollTimer, which stops the timer when nothing is left.
    latchedKeys_ = keyScroll_;
    updateScrollTimer();
}

Cursor* WMapWindow::edgeScrollCursor() const {
    if (bandDragging_ != 0 && (band_.width() > kBandThreshold || band_.height() > kBandThreshold)) return nullptr;
    return gameCursors.scrollCursor(edgeScroll_[0] != 0, edgeScroll_[1] != 0, edgeScroll_[2] != 0, edgeScroll_[3] != 0);
}

// ---- Selection band -------------------------------------------------------------------

void WMapWindow::invalidateBandOutline() {
    if (band_.left < 0 && band_.top < 0 && band_.right < 0 && band_.bottom < 0) return;
    // The outline's far edges lie at right - 1 and bottom - 1, a flat band's
    // line ends at right or bottom: the strips cover both.
    invalidateRect(Rect(band_.left, band_.top, band_.right + 1, band_.top + 1));
    // For a band of (10, 10, 50, 40) this strip covers rows 39 and 40, the places of a rectangle's
    // lower edge and of a flat band's line.
    invalidateRect(Rect(band_.left, band_.bottom - 1, band_.right + 1, band_.bottom + 1));
    invalidateRect(Rect(band_.left, band_.top, band_.left + 1, band_.bottom + 1));
    invalidateRect(Rect(band_.right - 1, band_.top, band_.right + 1, band_.bottom + 1));
}

bool WMapWindow::onMousePress(const Point& point, std::uint8_t button, std::uint16_t) {
    if (button == 1) {
        // Only the anchor is set; the band stays at -1 until the mouse moves, so a plain click
        // never counts as a band. The capture keeps moves and the release coming when the pointer
        // leaves the window.
        bandDragging_ = 1;
        bandAnchor_ = point;
        captureMouse();
    }
    return true;
}

bool WMapWindow::onMouseMove(const Point& point, std::uint16_t modifiers) {
    WWindow::onMouseMove(point, modifiers);
    if (bandDragging_ == 0) return false;
    // The outline is invalidated at its old place before the band changes and at its new one
    // after, or traces of the old lines would remain.
    invalidateBandOutline();
    // Keeps the band inside the window while the captured mouse is outside. The inner max keeps
    // the upper bound from falling below 0, as std::clamp requires.
    const Point p(std::clamp(point.x, 0, std::max(0, width())), std::clamp(point.y, 0, std::max(0, height())));
    // Orders the corners for drags in any direction: anchor (50, 50) and pointer (20, 30) give
    // (20, 30, 50, 50).
    band_ = Rect(std::min(bandAnchor_.x, p.x), std::min(bandAnchor_.y, p.y), std::max(bandAnchor_.x, p.x),
                 std::max(bandAnchor_.y, p.y));
    invalidateBandOutline();
    if (theWorld != nullptr) {
        Render* render = theWorld->map.getRender();
        const Point half = render != nullptr ? render->viewOffset() : Point();
        theWorld->map.setSelectionBand(moved(band_, Point(-half.x, -half.y)));
    }
    return false;
}

void WMapWindow::pickAt(const Point& point) {
    if (theWorld == nullptr) return;
    Render* render = theWorld->map.getRender();
    const Point half = render != nullptr ? render->viewOffset() : Point();
    theWorld->map.setSelectionBand(
        Rect(point.x - half.x, point.y - half.y, point.x - half.x + 1, point.y - half.y + 1));
}

bool WMapWindow::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    if (button != 1) return true;
    // Measured before the band is reset below. Either side is enough: 16 x 0 counts, 15 x 15 does
    // not.
    const bool counts = band_.width() > kBandThreshold || band_.height() > kBandThreshold;
    const bool hadBand = bandDragging_ != 0;
    bandDragging_ = 0;
    invalidateBandOutline();
    band_ = Rect(-1, -1, -1, -1);
    releaseMouse();
    // The band's pick goes back to the point: a click where it ended, with no
    // move between, aims at what lies there and not at everything the band held.
    if (hadBand) pickAt(point);
    if (!counts || theWorld == nullptr) return true;
    Player* player = getPlayer();
    if (player == nullptr || theWorld->turnMode == 1) return true;

    // Handles first: the selection notices may change what the map holds.
    std::vector<EntityHandle> drawn;
    // The new pick from pickAt works only from the next frame on, so this list is still the one
    // drawn before the release.
    const std::vector<MapObjectCore*>& objects = theWorld->map.drawnObjects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (Entity* entity = pickableEntity(*it)) drawn.push_back(entity->ownHandle);
    }
    // With this modifier bit set the old selection counts as cleared already, so the band changes
    // it instead of replacing it.
    bool cleared = (modifiers & 0x1) != 0;
    for (EntityHandle objectHandle : drawn) {
        Entity* object = liveEntity(objectHandle);
        if (object == nullptr) continue;
        player = getPlayer();
        if (player == nullptr) break;
        // A copy, because the calls made inside the loop may change the squad.
        std::vector<EntityHandle> squad(player->squad.begin(), player->squad.end());
        for (EntityHandle unitHandle : squad) {
            Entity* unit = liveEntity(unitHandle);
            if (unit == nullptr) continue;
            // A unit is hit either by being drawn itself, if it is alive, an actor and able to act
            // now, or by riding in a drawn vehicle.
            const bool inside =
                (unitHandle == objectHandle && unit->isAlive() && theWorld->canActNow(unitHandle) && unit->isActor()) ||
                (object->isVehicle() && object->isOccupant(unitHandle));
            if (!inside) continue;
            // Cleared once for the whole band and only at the first unit hit, so a band over empty
            // ground keeps the old selection. It has to come before the toggle, which would
            // otherwise be undone.
            if (!cleared) {
                player->clearSelection();
                cleared = true;
            }
            // A toggle: after a clear it selects, while with the modifier it also takes selected
            // units out.
            unit->mapFlags = static_cast<std::uint8_t>(unit->mapFlags ^ kSelectedFlag);
            unit->changeStamp = theWorld->nextChangeStamp();
        }
        // Called once for each live drawn object, even if no unit matched it. An override may
        // change squad or entities, hence the fresh lookups of object and player at the top of the
        // loop.
        onSelectionChanged();
    }
    return true;
}

// ---- Per frame ------------------------------------------------------------------------

void WMapWindow::tick() {
    if (hasMission()) {
        World& world = *theWorld;
        Player* player = sightPlayer();
        std::vector<Entity*> sources;
        if (player != nullptr) world.collectTeamSightSources(player, sources);
        std::vector<EntityHandle> sourceHandles;
        sourceHandles.reserve(sources.size());
        for (const Entity* source : sources) sourceHandles.push_back(EntityHandle::of(source));
        Status silent;
        // Runs before the dirty region is read, so that areas the preparation marks are painted
        // without waiting for another tick.
        world.map.preRender(world.map.getRender(), player, world.tickCount, &world, sourceHandles, silent);
        Region& dirty = world.map.dirtyRects();
        if (!dirty.empty()) invalidateRegion(dirty);
        // This is the map's own region, held by reference. Without the clear the same areas would
        // be invalidated again on each tick.
        dirty.clear();
    }
    if (gliding_ != 0) glideStep();
}

void WMapWindow::draw(DrawContext& context) {
    if (hasMission()) {
        Render* render = theWorld->map.getRender();
        Status silent;
        // Where no map is drawn the screen would keep what it showed before,
        // and moved pixels could never equal a redraw: the view is black there.
        if (!render->needsFullRedraw()) context.rect(Rect(0, 0, width(), height()), emptyAreaColor(), 1, nullptr);
        drawUnderMap(context);
        // The render draws into this context only between these calls; the target is reset to null
        // at the end because the context is just lent for this draw.
        render->setTarget(&context);
        render->beginTarget();
        theWorld->map.render(render, silent);
        drawOverMap(*render);
        render->endTarget();
        render->setTarget(nullptr);
    }
    // The same threshold as on release, so the outline shows exactly when letting go would count
    // as a band.
    if (band_.width() > kBandThreshold || band_.height() > kBandThreshold) {
        const Color green(0, 255, 0, 255);
        if (band_.width() == 0 || band_.height() == 0) {
            context.line(Point(band_.left, band_.top), Point(band_.right, band_.bottom), green, nullptr);
        } else {
            context.rect(band_, green, 0, nullptr);
        }
    }
    // A render that redraws fully asks for the next paint itself, which keeps the view refreshing
    // without dirty areas.
    if (hasMission() && theWorld->map.getRender()->needsFullRedraw()) invalidate();
}

void WMapWindow::layout() {
    if (theWorld == nullptr) return;
    // The view offset depends on the window's rectangle, so it is set again here, and the map's
    // lists are marked as changed because a different part of the map may now be in view.
    if (Render* render = theWorld->map.getRender()) render->setViewCentred(rect());
    theWorld->map.setListsChanged(true);
}
