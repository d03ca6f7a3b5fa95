/*
 * Shows the map to one viewing player and turns input into scrolling. Arrow keys and the window's
 * edges set separate scroll flags on the WMapWindow base, which also gets the keys not handled
 * here. The world's handler reaches the view through a link object handed over in the constructor.
 * Centring on an entity and changing the selection both write the player's currentEntity, so the
 * later one wins.
 */
#include "main_menu/WMissionView.h"

#include "engine/gui/ControlSupport.h"
#include "engine/gui/WWindowManager.h"
#include "engine/map/MapProjection.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/GameWindowRecord.h"
#include "game/gui/map/WEntityList.h"
#include "game/world/World.h"
#include "script/WLiveTriggerMenu.h"

namespace {

// Engine key codes.
using controls::kEscapeKey;
constexpr std::uint8_t kLeftKey = 0x18;
constexpr std::uint8_t kRightKey = 0x19;
constexpr std::uint8_t kUpKey = 0x1a;
constexpr std::uint8_t kDownKey = 0x1b;
/// F5: the developer's entity list.
constexpr std::uint8_t kEntityListKey = 133;
// Ctrl+F2 and Ctrl+F3: the developer's live trigger and variable views.
constexpr std::uint8_t kLiveTriggersKey = 130;
constexpr std::uint8_t kLiveVariablesKey = 131;
constexpr std::uint16_t kControlModifier = 8;

}  // namespace

// Holds a plain reference to the view, so no call may go through it once the view is destroyed.
class WMissionView::WorldViewLink final : public GameWorldView {
public:
    explicit WorldViewLink(WMissionView& view) : view_(view) {}
    Player* viewingPlayer() override { return view_.getPlayer(); }
    void centreOnEntity(EntityHandle entity) override { view_.centreOnEntity(entity); }
    bool showsEntity(EntityHandle entity) override { return view_.showsEntity(entity); }

private:
    WMissionView& view_;
};

// The WMapWindow base is constructed before ownViewer_, so the address it receives points at a
// member without a value yet. With no world, or a handler that is not a GameWindowRecord, no link
// is made.
WMissionView::WMissionView(WWindow* parent, std::int32_t viewingPlayer, bool staysOpen, std::int32_t frames)
    : WMapWindow(parent, &ownViewer_, parent->rect()),
      ownViewer_(viewingPlayer),
      staysOpen_(staysOpen),
      frameLimit_(frames),
      worldViewLink_(std::make_shared<WorldViewLink>(*this)) {
    if (theWorld == nullptr) return;
    if (auto* main = dynamic_cast<GameWindowRecord*>(theWorld->handler)) main->setWorldView(worldViewLink_);
}

// A handle with no live entity changes nothing. Without a viewing player the map still glides, but
// no currentEntity is recorded.
void WMissionView::centreOnEntity(EntityHandle entity) {
    const Entity* target = liveEntity(entity);
    if (target == nullptr) return;
    glideTo(target->worldPosition());
    if (Player* player = getPlayer()) player->currentEntity = entity;
}

// Tests one point, the entity's position, not the extent of its picture. Coordinates are scaled by
// 4 before the projection: 2.5 becomes 10.
bool WMissionView::showsEntity(EntityHandle entity) {
    const Entity* shown = liveEntity(entity);
    if (shown == nullptr) return false;
    const Vector3& at = shown->worldPosition();
    const Point point =
        worldToScreen(Integer3(MapProjection::truncate(at.x * 4.0f), MapProjection::truncate(at.y * 4.0f),
                               MapProjection::truncate(at.z * 4.0f)));
    return Rect(0, 0, static_cast<std::int32_t>(rect().width()), static_cast<std::int32_t>(rect().height()))
        .contains(point);
}

bool WMissionView::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    // Tested before the switch, which looks at no modifiers: F2 or F3 without Control goes on to
    // the map window.
    if ((modifiers & kControlModifier) != 0 && (key == kLiveTriggersKey || key == kLiveVariablesKey)) {
        // Children, not modal: the game goes on while they watch it.
        if (key == kLiveTriggersKey) {
            new WLiveTriggerMenu(this);
        } else {
            new WLiveVarMenu(this);
        }
        return true;
    }
    switch (key) {
        case kUpKey:
            setKeyScrollUp(true);
            return true;
        case kDownKey:
            setKeyScrollDown(true);
            return true;
        case kLeftKey:
            setKeyScrollLeft(true);
            return true;
        case kRightKey:
            setKeyScrollRight(true);
            return true;
        case kEscapeKey:
            tryClose(16);
            return true;
        case kEntityListKey: {
            // A child of the view: it keeps a pointer to the view and goes with it.
            auto* list = new WEntityList(this, this);
            list->centreInParent();
            return true;
        }
        default:
            return WMapWindow::onKeyPress(key, character, modifiers);
    }
}

// Modifiers are ignored, so releasing an arrow ends its scroll even if Control went down
// meanwhile. A scroll started in onKeyPress needs its counterpart here.
bool WMissionView::onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    switch (key) {
        case kUpKey:
            setKeyScrollUp(false);
            return true;
        case kDownKey:
            setKeyScrollDown(false);
            return true;
        case kLeftKey:
            setKeyScrollLeft(false);
            return true;
        case kRightKey:
            setKeyScrollRight(false);
            return true;
        default:
            return WMapWindow::onKeyRelease(key, character, modifiers);
    }
}

bool WMissionView::onMouseMove(const Point& point, std::uint16_t modifiers) {
    // Outside the view (or before the mouse was seen here) no edge is near it.
    if (point.x < 0 || point.y < 0 || point.x >= width() || point.y >= height()) {
        onMouseLeave();
        return WMapWindow::onMouseMove(point, modifiers);
    }
    // The flags are worked out anew on each move, so leaving a band clears its flag; a corner sets
    // two. With a height of 600 and a band of 10, the lower band is y 590 to 599.
    setEdgeScrollUp(point.y < kEdge);
    setEdgeScrollDown(point.y >= height() - kEdge);
    setEdgeScrollLeft(point.x < kEdge);
    setEdgeScrollRight(point.x >= width() - kEdge);
    if (WWindowManager* manager = windowManager()) manager->requestCursor(this, edgeScrollCursor(), true);
    return WMapWindow::onMouseMove(point, modifiers);
}

// The key scroll flags are left alone: a held arrow goes on scrolling.
void WMissionView::onMouseLeave() {
    setEdgeScrollUp(false);
    setEdgeScrollDown(false);
    setEdgeScrollLeft(false);
    setEdgeScrollRight(false);
}

void WMissionView::tick() {
    WMapWindow::tick();
    ++frames_;
    // Counted from 0, a limit of 3 closes the view in its third tick.
    if (!staysOpen_ && frames_ >= frameLimit_) close(0);
}

void WMissionView::onSelectionChanged() {
    if (Player* player = getPlayer()) player->currentEntity = firstSelectedUnit();
}
