#pragma once
// The window that shows the World's map: the base of the level editor's map
// view and of the in-game world view. It moves the view (arrow keys and
// screen edges on a 67 ms repeat, jumps and short glides), prepares and draws
// the map every frame, converts between window points and map positions and
// selects the viewing player's units with a band dragged by the left button.
// The view centre is the World map projection's origin; the window keeps no
// map data of its own.

#include <array>
#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/map/EntityHandle.h"
#include "engine/math/Integer3.h"
#include "engine/math/Vector3.h"
#include "engine/time/TimeManager.h"

class Cursor;
class Player;
class Render;

/// Whose view a map window shows: the game client in a game, the editor's
/// own record in the editor.
class MapViewer {
public:
    virtual ~MapViewer() = default;
    virtual std::int32_t viewingPlayerNumber() const = 0;
};

/// A viewer with a fixed player number.
class FixedMapViewer final : public MapViewer {
public:
    explicit FixedMapViewer(std::int32_t number) : number_(number) {}
    std::int32_t viewingPlayerNumber() const override { return number_; }

private:
    std::int32_t number_;
};

class WMapWindow : public WWindow {
public:
    /// Map units one scroll step moves along each held direction.
    static constexpr float kScrollStep = 2.0f;
    static constexpr std::uint32_t kScrollPeriodMs = 67;
    /// A held arrow key steps once, then again from this step on: a tap
    /// (100-200 ms) moves one step, not three, as a keyboard's repeat delay.
    static constexpr std::uint8_t kKeyRepeatFromStep = 5;
    /// A band counts when it is wider or taller than this.
    static constexpr std::int32_t kBandThreshold = 15;

    /// The viewer is not owned and must outlive the window.
    WMapWindow(WWindow* parent, MapViewer* viewer, const Rect& rect);
    ~WMapWindow() override;

    // ---- Viewing player ---------------------------------------------------------
    /// The World's player whose number is the viewer's; null without a World or a match.
    Player* getPlayer();
    /// Whose sight the map is drawn with (fog of war); null draws everything.
    virtual Player* sightPlayer() { return getPlayer(); }
    /// The only selected living squad unit; null when none or several.
    EntityHandle singleSelectedUnit();
    /// The first selected living squad unit in squad order.
    EntityHandle firstSelectedUnit();
    bool hasSeveralSelected();
    /// The entity drawn just below the previous one in the last frame (the
    /// topmost when the previous is the bottom one or was not drawn), so
    /// repeated clicks cycle through stacked entities. The point is ignored.
    EntityHandle nextDrawnEntity(const Point& point, EntityHandle previous);

    // ---- Coordinates ------------------------------------------------------------
    /// The map position under a window point at the view centre's height.
    Integer3 screenToWorld(const Point& point) const;
    Point worldToScreen(const Integer3& position) const;

    // ---- Moving the view --------------------------------------------------------
    /// The World's view centre; (0, 0, 0) without a World.
    Vector3 viewCentre() const;
    void setViewCentre(const Vector3& position);
    /// Stops a glide and moves at once.
    void centreOn(const Vector3& position);
    void glideTo(const Vector3& target);
    bool isGliding() const { return gliding_ != 0; }
    const Vector3& glideTarget() const { return glideTarget_; }
    void setKeyScrollUp(bool on) { setKeyScroll(0, on); }
    void setKeyScrollDown(bool on) { setKeyScroll(1, on); }
    void setKeyScrollLeft(bool on) { setKeyScroll(2, on); }
    void setKeyScrollRight(bool on) { setKeyScroll(3, on); }
    /// The key-scroll flag of the direction (up, down, left, right).
    bool keyScrolling(std::size_t direction) const { return keyScroll_[direction] != 0; }
    void setEdgeScrollUp(bool on) { setEdgeScroll(0, on); }
    void setEdgeScrollDown(bool on) { setEdgeScroll(1, on); }
    void setEdgeScrollLeft(bool on) { setEdgeScroll(2, on); }
    void setEdgeScrollRight(bool on) { setEdgeScroll(3, on); }
    /// Clears the key flags (a latched tap still makes its one step).
    void stopKeyScroll();
    /// The scroll cursor of the edge flags; null while a band counts or nothing scrolls.
    Cursor* edgeScrollCursor() const;
    const RepeatTimer& scrollTimer() const { return scrollTimer_; }

    // ---- Selection band ---------------------------------------------------------
    bool isBandDragging() const { return bandDragging_ != 0; }
    /// Window coordinates; all -1 without a band.
    const Rect& band() const { return band_; }
    /// The map picks what lies under this window point (1 x 1) from the next frame on.
    void pickAt(const Point& point);

    // ---- Window operations ------------------------------------------------------
    void draw(DrawContext& context) override;
    void tick() override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    void layout() override;
    /// After the band changed the selection; the world view makes the first
    /// selected unit the viewer's current entity.
    virtual void onSelectionChanged() {}

protected:
    /// What the view shows where no map is drawn (the editor's background).
    virtual Color emptyAreaColor() const { return Color(0, 0, 0, 255); }
    /// Drawn over the empty area before the map (the editor's guides).
    virtual void drawUnderMap(DrawContext& context) { (void)context; }
    /// Drawn through the render over the whole map, in the same frame (the game's markers).
    virtual void drawOverMap(Render& render) { (void)render; }
    /// A World with a loaded mission and a render to show it.
    static bool hasMission();
    /// The level editor's main window exists: no camera clamp.
    static bool inEditor();

private:
    void setKeyScroll(std::size_t direction, bool on);
    void setEdgeScroll(std::size_t direction, bool on);
    void updateScrollTimer();
    void onScrollTimer(Event* event);
    void onGlideTimer(Event* event);
    void glideStep();
    /// Moves the window's pixels by -delta on the screen and repaints what
    /// the move uncovered; false when they cannot be moved.
    bool scrollPixels(const Point& delta);
    void invalidateBandOutline();
    /// Squad units of the viewing player, live ones only.
    template <typename F>
    void forSelectedUnits(F&& f);

    MapViewer* viewer_;
    /// Index of the viewing player in the World's list, -1 until looked up:
    /// the list may grow and move its records, so no pointer is kept.
    std::int32_t cachedPlayer_ = -1;
    std::array<std::uint8_t, 4> keyScroll_{};
    std::array<std::uint8_t, 4> edgeScroll_{};
    std::array<std::uint8_t, 4> latchedKeys_{};
    /// Timer steps each key has been latched for since it was pressed.
    std::array<std::uint8_t, 4> keySteps_{};
    RepeatTimer scrollTimer_;
    std::array<Vector3, 4> scrollDirections_;
    Vector3 glideStart_;
    Vector3 glideTarget_;
    Vector3 glidePoint_;
    std::int64_t glideDuration_ = 0;
    std::int64_t glideEnd_ = 0;
    std::uint8_t gliding_ = 0;
    RepeatTimer glideTimer_;
    std::uint8_t bandDragging_ = 0;
    Point bandAnchor_{0, 0};
    Rect band_{-1, -1, -1, -1};
};
