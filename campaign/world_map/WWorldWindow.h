#pragma once
// The world map view: the campaign grid's pictures under fog, the locations
// with their labels, the party marker, the destination and the frame. It
// scrolls by keys and screen edges, moves the party towards its destination
// at the terrain's speed, uncovers the cells around it and rolls for
// encounters on the way. The world map screen holds it in game mode, the
// campaign editor in editor mode (the whole map, with the editor's weights).
// Positions are map pixels; the campaign record holds the party and the view
// origin, and the view reaches its owner (WorldMapOwner) as its parent.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"
#include "engine/math/Random.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "engine/time/TimeManager.h"

class Campaign;
class Dictionary;
class CoreMission;
class Image;
class Image32;
class WorldMapOwner;

/// Off: encounters are only logged and the party travels on (a cheat key toggles it).
extern bool encountersEnabled;

class WWorldWindow : public WWindow {
public:
    enum ImageIndex : std::int32_t {
        kDest = 0,
        kEncounter,
        kEncounterAlt,
        kEnter,
        kMoving,
        kPos,
        kEncounterAltCircle,
        kLocationS,
        kLocationL,
        kLocation20,
        kLocation10,
        kFrameBottomLeft,
        kFrameTopLeft,
        kFrameTopRight,
        kFrameBottomRight,
        kImageCount
    };
    static constexpr std::uint32_t kScrollPeriodMs = 67;
    static constexpr std::uint32_t kEncounterPeriodMs = 180;
    static constexpr const char* kLogSource = "campaign/wworld_window";
    /// Game milliseconds per millisecond of travel: one date step per 1/60 s.
    static constexpr float kDateMsPerTravelMs = 24000.0f;

    WWorldWindow(WWindow* parent, const Rect& rect, bool editorMode);
    ~WWorldWindow() override;

    // ---- Clocks ------------------------------------------------------------------
    /// The engine clock in milliseconds travel reads; null restores currentTimeMs.
    static void setEngineClockForTests(std::function<std::int64_t()> clock);
    /// Seconds since 1970 the generator is seeded from; null restores the system's.
    static void setCalendarClockForTests(std::function<std::int64_t()> clock);
    /// The engine clock travel reads, for the screen's date.
    static std::int64_t engineTimeMs() { return engineNow(); }
    /// The campaign clock's step from one encounter check to the next: a
    /// tenth of a second of travel. The checks go by the campaign's date (its
    /// nextEncounterCheck), so a game loaded on the world map meets what the
    /// game saved would have, whatever the engine clock.
    static constexpr std::int64_t kEncounterCheckStep = 100 * static_cast<std::int64_t>(kDateMsPerTravelMs);
    /// How far the checks may lag the date and still catch up: a second of travel.
    static constexpr std::int64_t kMostCheckBacklog = 10 * kEncounterCheckStep;

    // ---- Travel ------------------------------------------------------------------
    /// Why the party stopped short of where it was sent.
    enum class TravelNote : std::uint8_t { None, Blocked, NoWay };
    /// Sends the party over passable ground, round what blocks the straight way;
    /// where no way leads, to the nearest place it can reach.
    void setDestination(float x, float y);
    /// The turning points still ahead before the destination.
    const std::vector<std::array<float, 2>>& turningPoints() const { return turningPoints_; }
    /// The reason the party last stopped short, once: the screen shows it.
    TravelNote takeTravelNote();
    /// Enters the location under the party, or the tile's landscape.
    void enterLocation();
    /// The landscape a weighted draw picks for the tile under the point; empty when none.
    String pickLandscape(float x, float y);
    /// Sees the 3 x 3 cells around every visited location.
    void uncoverVisitedMissions();
    /// Sets the campaign's view origin, kept inside the map.
    void setView(float x, float y);
    void ensurePartyVisible();
    /// The view point lies on the party marker.
    bool isNearParty(const Point& point) const;

    // ---- Scrolling ---------------------------------------------------------------
    void setKeyScrollUp(bool on) { setKeyScroll(0, on); }
    void setKeyScrollDown(bool on) { setKeyScroll(1, on); }
    void setKeyScrollLeft(bool on) { setKeyScroll(2, on); }
    void setKeyScrollRight(bool on) { setKeyScroll(3, on); }
    void setEdgeScrollUp(bool on) { setEdgeScroll(0, on); }
    void setEdgeScrollDown(bool on) { setEdgeScroll(1, on); }
    void setEdgeScrollLeft(bool on) { setEdgeScroll(2, on); }
    void setEdgeScrollRight(bool on) { setEdgeScroll(3, on); }
    /// Scrolls at the frame's edges by where the pointer is now, not where the
    /// frame last heard it (the map takes the moves over it); nothing until
    /// the pointer's first event, whose place is not known before.
    void scrollAtEdgesOf(WWindow& frame);
    void clearKeyScroll();
    void onScrollTimer(Event* event);
    const RepeatTimer& scrollTimer() const { return scrollTimer_; }

    // ---- Encounters --------------------------------------------------------------
    void checkEncounter(float speed);
    /// The forces one roll of the way brings over a tile of the weights, as
    /// the checks roll them: empty when the first pass brings none, else the
    /// first force and those the later passes add.
    static std::vector<String> rollForces(const Campaign& campaign, const std::vector<std::int32_t>& weights,
                                          float speed, Random& random);
    void onEncounterTimer(Event* event);
    /// The question put to the player: the confirm text and each force's text once.
    String encounterText() const;
    /// 50 when every encounter force is good (or none is), else 100.
    std::int32_t encounterChoiceRange() const;
    bool isAwayFromMissions() const;
    bool specialEncounterFits(std::size_t special) const;
    const RepeatTimer& encounterTimer() const { return encounterTimer_; }
    /// Stops a blinking encounter where it is; false when none was running.
    bool holdEncounter();
    /// Starts the blinking again for the encounter's remaining ticks.
    void resumeEncounter();

    // ---- Window operations -------------------------------------------------------
    void draw(DrawContext& context) override;
    void tick() override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    void onMouseLeave() override;

    // ---- State -------------------------------------------------------------------
    bool rawValues = false;
    bool paused = false;
    bool isEditorMode() const { return editorMode_; }
    bool isTravelling() const { return travelling_; }
    float terrainFactor() const { return terrainFactor_; }
    float destinationX() const { return destination_[0]; }
    float destinationY() const { return destination_[1]; }
    std::int32_t encounterCounter() const { return encounterCounter_; }
    /// The special mission of the running encounter; -1 for none.
    std::int32_t pendingSpecial() const { return pendingSpecial_; }
    bool isHovering() const { return hover_; }
    const String& unknownLabel() const { return unknownLabel_; }
    /// The name shown under a location: the unknown label for a place the
    /// player has only uncovered (the editor names it), else its own name.
    /// The generic mission texts are read into the table once, when needed.
    String locationLabel(CoreMission& mission, Dictionary& genericTexts, bool& genericTextsLoaded) const;
    /// The encounter rolls: the campaign's, or the view's own without one.
    Random& random();
    Image* image(std::int32_t index) const;
    /// Where a frame corner picture (kFrameBottomLeft .. kFrameBottomRight)
    /// lies in the parent's coordinates; empty when the picture is missing.
    Rect frameCornerRect(std::int32_t index) const;

private:
    void setKeyScroll(std::size_t direction, bool on);
    void setEdgeScroll(std::size_t direction, bool on);
    void updateScrollTimer();
    void travelStep(Campaign& campaign);
    /// The rolls as the screen opens: seeded from the calendar, or kept from a game saved on the world map.
    void seedRolls();
    /// An encounter begins: the party stops and the marker starts to blink.
    void beginEncounter();
    void resolveEncounter(Campaign& campaign);
    /// Ends the encounter and lets the party travel on.
    void resumeTravel();
    /// Hands the mission to the owner; false without one.
    bool enter(const String& missionPath, std::int32_t kind);
    WorldMapOwner* owner() const;
    static std::int64_t engineNow();

    void drawTiles(DrawContext& context, Campaign& campaign, const Rect& cells, const Point& offset);
    void drawLocations(DrawContext& context, Campaign& campaign);
    void drawMarker(DrawContext& context, std::int32_t index, float x, float y);
    void drawLocation(DrawContext& context, const ColorVector& colour, std::int32_t x, std::int32_t y,
                      std::int32_t radius);
    void drawFrame(DrawContext& context);
    void drawCentredText(DrawContext& context, const String& text, const Rect& box, const ColorVector& colour);

    bool editorMode_;
    bool travelling_ = false;
    float terrainFactor_ = 1.0f;
    std::int32_t lastTickTime_ = 0;
    std::array<float, 2> destination_{};
    std::vector<std::array<float, 2>> turningPoints_;
    /// The destination is the nearest reachable place, not the one asked for.
    bool destinationIsNearest_ = false;
    TravelNote travelNote_ = TravelNote::None;
    Random random_;
    /// An index into the campaign's special missions: the list may change under the view.
    std::int32_t pendingSpecial_ = -1;
    std::int32_t encounterCounter_ = 0;
    RepeatTimer encounterTimer_;
    String unknownLabel_;
    std::array<Ref<Image>, kImageCount> images_;
    bool hover_ = false;
    std::array<bool, 4> keyScroll_{};
    std::array<bool, 4> latchedKeyScroll_{};
    std::array<bool, 4> edgeScroll_{};
    RepeatTimer scrollTimer_;
};

/// The save-game picture of the world map: 600 x 375, 32 bits, every alpha 255.
Ref<Image32> renderWorldMapThumbnail(WWorldWindow& view);
