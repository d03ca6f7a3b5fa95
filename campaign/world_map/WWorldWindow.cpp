/*
 * Moves the party over the campaign's world map and turns mouse, arrow keys and screen edges into
 * travel, entry and scrolling. A press either sets a destination, for which a route of straight
 * legs is found, or enters the place where the party stands. Each tick then walks one step along
 * the legs, samples the terrain for the next step, pays for the way in game time and uncovers the
 * land. Party, view, clock and, while a campaign exists, the random numbers live in theCampaign,
 * not in the window. Missions are entered through the parent window when it is a WorldMapOwner.
 */
#include "campaign/world_map/WWorldWindow.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "campaign/Campaign.h"
#include "campaign/world_map/WorldMapInternal.h"
#include "campaign/world_map/WorldMapOwner.h"
#include "campaign/world_map/WorldMapRoute.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/sound/SoundManager.h"
#include "engine/time/Clock.h"
#include "engine/window/KeyState.h"
#include "game/core/GameTime.h"

using worldmapinternal::cellOf;
using worldmapinternal::rollInRange;
using worldmapinternal::sumOf;
using worldmapinternal::truncated;

bool encountersEnabled = true;

namespace {

// Holds the replacement for the engine clock, shared by all windows of this class. An empty
// function means the real clock.
std::function<std::int64_t()>& worldMapEngineClock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

std::function<std::int64_t()>& worldMapCalendarClock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

// The position in this list is the index that image() takes, so the order is part of the
// interface. A name too many does not compile, but one too few leaves a null pointer that the
// constructor would pass on.
constexpr const char* kWorldMapImageNames[WWorldWindow::kImageCount] = {"gui/misc/worldm/dest",
                                                                        "gui/misc/worldm/encounter",
                                                                        "gui/misc/worldm/encounteralt",
                                                                        "gui/misc/worldm/enter",
                                                                        "gui/misc/worldm/moving",
                                                                        "gui/misc/worldm/pos",
                                                                        "gui/misc/worldm/encounteraltcircle",
                                                                        "gui/misc/worldm/locations",
                                                                        "gui/misc/worldm/locationl",
                                                                        "gui/misc/worldm/location20",
                                                                        "gui/misc/worldm/location10",
                                                                        "gui/back/wm_BL",
                                                                        "gui/back/wm_TL",
                                                                        "gui/back/wm_TR",
                                                                        "gui/back/wm_BR"};

/// The engine key codes of the arrow keys, in the order up, down, left, right.
constexpr std::uint8_t kArrowKeys[4] = {26, 27, 24, 25};

}  // namespace

WWorldWindow::WWorldWindow(WWindow* parent, const Rect& rect, bool editorMode)
    : WWindow(parent, rect),
      editorMode_(editorMode),
      encounterTimer_(EventCallback(this, &WWorldWindow::onEncounterTimer)),
      scrollTimer_(EventCallback(this, &WWorldWindow::onScrollTimer)) {
    // The editor rolls nothing: the campaign it writes keeps the rolls it had.
    if (!editorMode_) seedRolls();
    // Time counts from here, so the first tick measures from the window's creation. The 64-bit
    // time is cut to its low 32 bits, which tick allows for.
    lastTickTime_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(engineNow()));
    unknownLabel_ = genericMissionText(String("mission_unknown"));
    for (std::int32_t i = 0; i < kImageCount; ++i)
        images_[static_cast<std::size_t>(i)] = imageFormatManager().getImage(String(kWorldMapImageNames[i]), true);
    uncoverVisitedMissions();
    if (theCampaign != nullptr) {
        std::int32_t column = 0;
        std::int32_t row = 0;
        // A party position outside the grid uncovers nothing.
        if (cellOf(*theCampaign, theCampaign->partyX, theCampaign->partyY, column, row))
            theCampaign->revealAround(column, row);
    }
    ensurePartyVisible();
}

// The callbacks hold a pointer to this window, so both timers are stopped and their callbacks
// emptied before the members go away.
WWorldWindow::~WWorldWindow() {
    controls::stopTimer(scrollTimer_);
    controls::stopTimer(encounterTimer_);
    scrollTimer_.callback = EventCallback();
    encounterTimer_.callback = EventCallback();
}

void WWorldWindow::setEngineClockForTests(std::function<std::int64_t()> clock) {
    worldMapEngineClock() = std::move(clock);
}

void WWorldWindow::setCalendarClockForTests(std::function<std::int64_t()> clock) {
    worldMapCalendarClock() = std::move(clock);
}

// Chooses where the random numbers start. The kept flag is used up by the first window after a
// load, so the next window seeds from the calendar again.
void WWorldWindow::seedRolls() {
    if (theCampaign != nullptr && theCampaign->worldMapRandomKept) {
        // A game saved on the world map: its rolls go on from the save, not from today's calendar.
        theCampaign->worldMapRandomKept = false;
        return;
    }
    const std::int64_t calendar =
        worldMapCalendarClock() ? worldMapCalendarClock()() : static_cast<std::int64_t>(std::time(nullptr));
    // One multiply and add in 32 bits, where overflow simply wraps: a calendar value of 1 gives
    // 214013 + 2531011 = 2745024. Neighbouring seconds thus start 214013 apart.
    random().seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(calendar)) * 214013u + 2531011u;
}

// Returns a reference, so each roll moves on the state held in the campaign. The window's own
// generator serves just when there is no campaign.
Random& WWorldWindow::random() { return theCampaign != nullptr ? theCampaign->worldMapRandom : random_; }

std::int64_t WWorldWindow::engineNow() { return worldMapEngineClock() ? worldMapEngineClock()() : currentTimeMs(); }

Image* WWorldWindow::image(std::int32_t index) const {
    // An index out of range gives null; the picture stays owned by images_.
    if (index < 0 || index >= kImageCount) return nullptr;
    return images_[static_cast<std::size_t>(index)].get();
}

// Null when there is no parent or the parent is not a WorldMapOwner, so callers have to check.
WorldMapOwner* WWorldWindow::owner() const { return dynamic_cast<WorldMapOwner*>(parent()); }

bool WWorldWindow::enter(const String& missionPath, std::int32_t kind) {
    WorldMapOwner* target = owner();
    if (target == nullptr) return false;
    target->enterMission(missionPath, kind);
    return true;
}

// ---- View ---------------------------------------------------------------------------

void WWorldWindow::uncoverVisitedMissions() {
    // A cell size of zero would be a division by zero below.
    if (theCampaign == nullptr || theCampaign->cellSize <= 0) return;
    Campaign& campaign = *theCampaign;
    for (const CoreMission& mission : campaign.coreMissions) {
        if (mission.state != CoreMission::Visited) continue;
        // Marks the three by three block around the location: locX 200 with cells of 75 is column
        // 2, so columns 1 to 3. At the map's edge the block reaches past the grid, and markSeen
        // has to cope with that.
        const std::int32_t cx = mission.locX / campaign.cellSize;
        const std::int32_t cy = mission.locY / campaign.cellSize;
        for (std::int32_t x = cx - 1; x <= cx + 1; ++x) {
            for (std::int32_t y = cy - 1; y <= cy + 1; ++y) campaign.markSeen(x, y);
        }
    }
}

// Keeps the view inside the map: a map 900 wide in a window of 640 lets x run from 0 to 260. The
// lower limit is applied last, so a map smaller than the window stays at 0. An unchanged view
// causes no redraw.
void WWorldWindow::setView(float x, float y) {
    if (theCampaign == nullptr) return;
    Campaign& campaign = *theCampaign;
    const auto mapWidth = static_cast<float>(std::int64_t{campaign.gridWidth} * campaign.cellSize);
    const auto mapHeight = static_cast<float>(std::int64_t{campaign.gridHeight} * campaign.cellSize);
    const float newX = std::max(std::min(x, mapWidth - static_cast<float>(width())), 0.0f);
    const float newY = std::max(std::min(y, mapHeight - static_cast<float>(height())), 0.0f);
    if (newX == campaign.viewX && newY == campaign.viewY) return;
    campaign.viewX = newX;
    campaign.viewY = newY;
    invalidate();
}

// Leaves the view alone while the party is in sight; otherwise centres on it, as far as setView's
// limits allow.
void WWorldWindow::ensurePartyVisible() {
    if (theCampaign == nullptr) return;
    const Campaign& campaign = *theCampaign;
    const std::int32_t dx = truncated(campaign.partyX - campaign.viewX);
    const std::int32_t dy = truncated(campaign.partyY - campaign.viewY);
    if (dx >= 0 && dx < width() && dy >= 0 && dy < height()) return;
    setView(campaign.partyX - static_cast<float>(width() / 2), campaign.partyY - static_cast<float>(height() / 2));
}

// Takes a point in window coordinates and tests a box, not a circle: offsets from -15 to 14 in
// each direction count as near.
bool WWorldWindow::isNearParty(const Point& point) const {
    if (theCampaign == nullptr) return false;
    const Campaign& campaign = *theCampaign;
    const std::int32_t a = truncated(campaign.partyX - campaign.viewX - static_cast<float>(point.x));
    const std::int32_t b = truncated(campaign.partyY - campaign.viewY - static_cast<float>(point.y));
    return a >= -15 && a < 15 && b >= -15 && b < 15;
}

// ---- Travel -------------------------------------------------------------------------

void WWorldWindow::setDestination(float x, float y) {
    destination_ = {x, y};
    turningPoints_.clear();
    destinationIsNearest_ = false;
    // The first step after this only samples the terrain under the party.
    terrainFactor_ = 0.0f;
    // The editor, or a campaign without a movement map, skips the search and travels in a straight
    // line.
    if (!editorMode_ && theCampaign != nullptr && theCampaign->background) {
        worldmaproute::Route route =
            worldmaproute::findRoute(*theCampaign->background, {theCampaign->partyX, theCampaign->partyY}, {x, y});
        if (!route.straight) {
            if (route.legs.empty()) {
                // Nowhere nearer to go: the party stays, and no time passes.
                travelling_ = false;
                travelNote_ = TravelNote::NoWay;
                invalidate();
                return;
            }
            // The last leg becomes the destination and the others the turning points: legs A, B, C
            // give destination C and turning points A, B. It has to be copied before it is removed
            // and the rest is moved away.
            destination_ = route.legs.back();
            route.legs.pop_back();
            turningPoints_ = std::move(route.legs);
            destinationIsNearest_ = route.unreachable;
        }
    }
    // While encounterCounter_ is not zero, the destination is stored but this call does not set
    // the party moving.
    if (encounterCounter_ == 0) travelling_ = true;
    ensurePartyVisible();
}

// Reading the note clears it, so a message is given out once.
WWorldWindow::TravelNote WWorldWindow::takeTravelNote() { return std::exchange(travelNote_, TravelNote::None); }

void WWorldWindow::tick() {
    // Releases are found by polling, before the pause check, so a key let go during a pause does
    // not go on scrolling.
    for (std::size_t i = 0; i < 4; ++i) {
        if (!isKeyDown(kArrowKeys[i])) setKeyScroll(i, false);
    }
    if (paused) return;
    const auto now = static_cast<std::int32_t>(static_cast<std::uint32_t>(engineNow()));
    // The difference in 32 bits stays right across the tick count's wrap.
    const auto elapsed =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(lastTickTime_));
    // Limits one tick to a tenth of a second, so after a pause or a long stall the party does not
    // jump. A clock that went backwards counts as 0.
    const float dt = std::clamp(static_cast<float>(elapsed) * 0.001f, 0.0f, 0.1f);
    // Stored before the check for travel, so time spent standing still is not added to the first
    // step.
    lastTickTime_ = now;
    if (!travelling_ || theCampaign == nullptr) return;
    Campaign& campaign = *theCampaign;

    const std::array<float, 2> target = turningPoints_.empty() ? destination_ : turningPoints_.front();
    const float toX = target[0] - campaign.partyX;
    const float toY = target[1] - campaign.partyY;
    const float distance = std::sqrt(toX * toX + toY * toY);
    // Standing exactly on the target gives distance 0; the direction is then zero rather than a
    // division by zero.
    const float dirX = distance > 0.0f ? toX / distance : 0.0f;
    const float dirY = distance > 0.0f ? toY / distance : 0.0f;
    // The terrain factor comes from the previous tick. With a travelFactor of 1 on full red the
    // speed is 2, and a tick of 0.05 s makes a step of 2 * 0.05 * 30 = 3; the bonus raises it to
    // 3.75.
    float speed = campaign.travelFactor * terrainFactor_ * 2.0f;
    if (campaign.travelBonus) speed *= 1.25f;
    const float step = speed * dt * 30.0f;
    float newX = campaign.partyX + dirX * step;
    float newY = campaign.partyY + dirY * step;
    // A turning point is met exactly: the next leg was found clear from there.
    const bool turning = !turningPoints_.empty() && distance <= step;
    if (turning) {
        newX = target[0];
        newY = target[1];
    }

    std::int32_t column = 0;
    std::int32_t row = 0;
    // A step off the map ends the journey with the party still at its old position. Otherwise
    // column and row are those of the new position and are used again for uncovering.
    if (!cellOf(campaign, newX, newY, column, row)) {
        travelling_ = false;
        return;
    }
    // Called before the terrain is looked at, so it also runs for a step that turns out to be
    // blocked.
    checkEncounter(speed);

    terrainFactor_ = 1.0f;
    if (Image* terrain = campaign.background.get()) {
        // The movement map has half the world's scale: world (301, 77) reads pixel (150, 38).
        // Outside the map, or without one, the factor stays 1.
        const Point at(truncated(newX * 0.5f), truncated(newY * 0.5f));
        if (at.x >= 0 && at.y >= 0 && at.x < terrain->width() && at.y < terrain->height()) {
            terrainFactor_ = static_cast<float>(terrain->getPixelClipped(at, nullptr).r) / 255.0f;
            // Red 12 or less blocks. The party's position has not been written yet, so it stays in
            // front of the obstacle. Any other red slows the next step in proportion: 128 is about
            // half speed.
            if (terrainFactor_ < 0.05f) {
                terrainFactor_ = 1.0f;
                travelling_ = false;
                turningPoints_.clear();
                travelNote_ = TravelNote::Blocked;
                invalidate();
                return;
            }
        }
    }

    // Shifts the view by the same amount as the party, which keeps its place on screen until the
    // view meets the map's edge. It needs the old party position and so comes before the
    // assignment below.
    setView(campaign.viewX + (newX - campaign.partyX), campaign.viewY + (newY - campaign.partyY));
    // The date follows the way, not the frames drawn: each step is paid for
    // what it covered, and the arriving one for the way left to the
    // destination, wherever within its step the party stops. A journey then
    // takes the same game time at any frame rate.
    if (!editorMode_ && speed > 0.0f) {
        const bool arriving = turningPoints_.empty() && std::fabs(newX - destination_[0]) < step &&
                              std::fabs(newY - destination_[1]) < step;
        const float coveredX = newX - campaign.partyX;
        const float coveredY = newY - campaign.partyY;
        const float covered = arriving ? distance : std::sqrt(coveredX * coveredX + coveredY * coveredY);
        // Turns the way back into travel time: at speed 2 the party makes 60 a second, so 3 cost
        // 0.05 s, which is 50 ms times kDateMsPerTravelMs on the clock.
        const float seconds = covered / (speed * 30.0f);
        campaign.gameClock = GameTime::advanceClock(
            campaign.gameClock, static_cast<std::int64_t>(std::llround(seconds * 1000.0f * kDateMsPerTravelMs)));
    }
    campaign.partyX = newX;
    campaign.partyY = newY;
    campaign.revealAround(column, row);
    invalidate();
    // The reached point is dropped and the tick ends, so the next one aims at the following leg.
    if (turning) {
        turningPoints_.erase(turningPoints_.begin());
        return;
    }
    // A leg may pass close to the destination on its way round an obstacle; arrival counts on the
    // last leg alone.
    if (!turningPoints_.empty()) return;

    // The party stops near the destination, not on it.
    if (std::fabs(campaign.partyX - destination_[0]) < step && std::fabs(campaign.partyY - destination_[1]) < step) {
        travelling_ = false;
        if (destinationIsNearest_) travelNote_ = TravelNote::NoWay;
        soundManager().stop(-1);
        // Hover is held off while travelling, and a mouse at rest sends no move event, so it is
        // worked out anew here. Without this a press on the party right after arrival would not
        // enter.
        hover_ = isNearParty(mousePos());
        invalidate();
    }
}

// ---- Locations ----------------------------------------------------------------------

void WWorldWindow::enterLocation() {
    // Enters the first location in list order whose circle holds the party and that is not
    // covered; overlapping circles are thus settled by the list. If none fits, a random landscape
    // is entered instead.
    if (theCampaign == nullptr) return;
    Campaign& campaign = *theCampaign;
    campaign.encounterForces.clear();
    for (CoreMission& mission : campaign.coreMissions) {
        const float dx = campaign.partyX - static_cast<float>(mission.locX);
        const float dy = campaign.partyY - static_cast<float>(mission.locY);
        const float radius = static_cast<float>(mission.radius);
        // Compares squares, the left one cut to a whole number: with radius 20, offsets 11 and 16
        // give 377 and are inside, 12 and 16 give 400 and are not.
        if (!(truncated(dx * dx + dy * dy) < radius * radius) || mission.state == CoreMission::Covered) continue;
        // A completed mission outranks the other cases. Just the plain story location is marked as
        // visited; a special one is entered with the same kind but leaves no mark.
        std::int32_t kind = MissionKindCore;
        if (campaign.isMissionComplete(mission.name)) {
            kind = MissionKindCoreEncounter;
        } else if (mission.vehicleMission) {
            kind = MissionKindVehicleSite;
        } else if (!mission.specialMission) {
            mission.state = CoreMission::Visited;
            campaign.addVisitedMission(mission.name);
        }
        // A copy, because mission refers into the campaign's list, which the owner could change
        // while entering.
        const String path = mission.missionFile;
        enter(path, kind);
        return;
    }
    campaign.encounterForces.push_back(String("empty_landscape"));
    const String landscape = pickLandscape(campaign.partyX, campaign.partyY);
    if (!landscape.empty()) enter(landscape, MissionKindRandomEncounter);
}

// Picks a landscape by the weights of the tile at this position. An empty string means nothing
// could be picked: no campaign, no landscapes, no tile, no weights or a failed roll.
String WWorldWindow::pickLandscape(float x, float y) {
    if (theCampaign == nullptr || theCampaign->landscapes.empty()) return String();
    const Campaign& campaign = *theCampaign;
    const CampaignTile* tile = worldmapinternal::tileOf(campaign, x, y);
    if (tile == nullptr || tile->landscapeWeights.empty()) return String();
    const std::vector<std::int32_t>& weights = tile->landscapeWeights;
    std::int32_t c = 0;
    if (!rollInRange(random(), sumOf(weights), c)) return String();
    std::int64_t total = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        total += weights[i];
        // The running total finds the entry: weights 2, 0, 3 with a roll of 3 give totals 2, 2, 5,
        // so the third is taken. The total is 64 bits wide so that large weights do not overflow
        // it.
        if (total < c) continue;
        // A tile may carry more weights than there are landscapes.
        return i < campaign.landscapes.size() ? campaign.landscapes[i] : String();
    }
    return String();
}

// ---- Input --------------------------------------------------------------------------

bool WWorldWindow::onMouseMove(const Point& point, std::uint16_t) {
    if (editorMode_) return false;
    // No hover while travelling, so a press then sets a new destination. A redraw follows just
    // when the state changes.
    const bool near = !travelling_ && isNearParty(point);
    if (near != hover_) {
        hover_ = near;
        invalidate();
    }
    return true;
}

void WWorldWindow::onMouseLeave() {
    if (hover_) {
        hover_ = false;
        invalidate();
    }
    WWindow::onMouseLeave();
}

bool WWorldWindow::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    releaseMouse();
    return !editorMode_;
}

bool WWorldWindow::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    if (theCampaign == nullptr) return true;
    // Window position plus view offset gives the position in the world, which both the editor's
    // owner and setDestination expect.
    const float x = static_cast<float>(point.x) + theCampaign->viewX;
    const float y = static_cast<float>(point.y) + theCampaign->viewY;
    if (editorMode_) {
        if (WorldMapOwner* target = owner()) target->mapClick(x, y, button, modifiers);
        return true;
    }
    if (button != controls::kLeftButton || hasWindowFlag(kCaptured)) return true;
    // Relies on the hover state from the last mouse move or arrival, not on the pressed point.
    if (encounterCounter_ != 0 || !hover_) {
        setDestination(x, y);
    } else {
        controls::playSound(String("sound/game/Butn_Mission.wav"));
        enterLocation();
    }
    return true;
}

// ---- Scrolling ----------------------------------------------------------------------

void WWorldWindow::setKeyScroll(std::size_t direction, bool on) {
    // The latch remembers a key pressed and released between two timer calls, so even a short tap
    // scrolls one step. Directions are numbered up, down, left, right.
    keyScroll_[direction] = on;
    if (on) latchedKeyScroll_[direction] = true;
    updateScrollTimer();
}

// Measures against the frame passed in, not against this window. A pointer beyond the border
// counts like one on it, and an unknown pointer position switches all four directions off.
void WWorldWindow::scrollAtEdgesOf(WWindow& frame) {
    WWindowManager* manager = frame.windowManager();
    if (manager == nullptr) return;
    const Point origin = frame.screenOrigin();
    const Point pointer(manager->mousePosition().x - origin.x, manager->mousePosition().y - origin.y);
    const bool known = manager->mousePositionKnown();
    setEdgeScrollLeft(known && pointer.x <= 0);
    setEdgeScrollUp(known && pointer.y <= 0);
    setEdgeScrollRight(known && pointer.x >= frame.width() - 1);
    setEdgeScrollDown(known && pointer.y >= frame.height() - 1);
}

void WWorldWindow::setEdgeScroll(std::size_t direction, bool on) {
    edgeScroll_[direction] = on;
    updateScrollTimer();
}

// The latches stay, so a step already asked for is still made; the next timer call then drops
// them.
void WWorldWindow::clearKeyScroll() {
    keyScroll_.fill(false);
    updateScrollTimer();
}

void WWorldWindow::updateScrollTimer() {
    const auto any = [](const std::array<bool, 4>& flags) {
        return std::find(flags.begin(), flags.end(), true) != flags.end();
    };
    if (any(latchedKeyScroll_) || any(edgeScroll_)) {
        // A running timer is left alone. tick gets here on each call for the arrow keys that are
        // up, and restarting each time would keep putting the next step off. The check relies on a
        // stopped timer having period 0.
        if (scrollTimer_.period == 0) controls::restartTimer(scrollTimer_, kScrollPeriodMs, true);
        return;
    }
    controls::stopTimer(scrollTimer_);
}

void WWorldWindow::onScrollTimer(Event*) {
    if (theCampaign == nullptr) return;
    // A step is 50, or 500 with a shift key held. Latch and edge add up, so both together make
    // 100, while opposite directions cancel out; setView then limits the result.
    const float d = isKeyDown(key::kLeftShift) || isKeyDown(key::kRightShift) ? 500.0f : 50.0f;
    float x = theCampaign->viewX;
    float y = theCampaign->viewY;
    // A latched key and the edge of the same direction each make their step.
    for (const std::array<bool, 4>* flags : {&latchedKeyScroll_, &edgeScroll_}) {
        if ((*flags)[0]) y -= d;
        if ((*flags)[1]) y += d;
        if ((*flags)[2]) x -= d;
        if ((*flags)[3]) x += d;
    }
    setView(x, y);
    // After the step the latches shrink to the keys still held, and the timer stops if no key or
    // edge is left.
    latchedKeyScroll_ = keyScroll_;
    updateScrollTimer();
}
