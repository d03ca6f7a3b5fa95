/*
 * Keeps six portrait cells in step with a squad and turns presses on them into selecting,
 * dismissing or reordering members. The constructor gives each open cell its slot number; tick
 * uses that number to look up who stands there, and the press handlers read it back from the
 * event's window. A recruit screen found by roster() takes the presses; without one they go to the
 * mission's world view and player.
 */
#include "game/gui/screens/WPortraitWindow.h"

#include <algorithm>
#include <vector>

#include "engine/map/MapEntity.h"
#include "engine/window/KeyState.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WRecruit.h"
#include "game/net/Client.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

// Two columns 80 apart and three rows 131 apart, numbered left to right and then down, so slot 3
// sits at (106, 167).
const Point kStripSlots[WPortraitWindow::kSlots] = {Point(26, 36),   Point(106, 36), Point(26, 167),
                                                    Point(106, 167), Point(26, 298), Point(106, 298)};

bool shiftOrControlHeld() {
    return isKeyDown(key::kLeftShift) || isKeyDown(key::kRightShift) || isKeyDown(key::kLeftControl) ||
           isKeyDown(key::kRightControl);
}

}  // namespace

WPortraitWindow::WPortraitWindow(WWindow* parent, bool forRecruitScreen, bool showRank, bool showPoints,
                                 std::int32_t count)
    : WWindow(parent, Rect(600, 0, 800, 472)), forRecruitScreen(forRecruitScreen) {
    for (std::int32_t i = 0; i < kSlots; ++i) {
        auto* portrait = new WPortrait(this, kStripSlots[i]);
        portraits[static_cast<std::size_t>(i)] = portrait;
        // With a count of 4, slots 4 and 5 are closed. Without forRecruitScreen the count plays no
        // part and all six cells open.
        if (forRecruitScreen && i >= count) {
            portrait->setImage(String("gui/char/no_char"));
            // The negative tag makes tick pass the cell over, so the image set above is not
            // replaced from there.
            portrait->tag = -1;
            portrait->id = -1;
            portrait->marked = true;
            continue;
        }
        portrait->tag = i;
        portrait->id = i;
        portrait->frameWhenHighlighted = true;
        portrait->onLeftPress = EventCallback(this, &WPortraitWindow::onSlotLeftPress);
        portrait->onRightPress = EventCallback(this, &WPortraitWindow::onSlotRightPress);
        portrait->setShowRank(showRank);
        portrait->setShowPoints(showPoints);
    }
}

WPortraitWindow::~WPortraitWindow() = default;

bool WPortraitWindow::contains(const Point& point) const {
    if (!isVisible()) return false;
    for (const WPortrait* portrait : portraits) {
        if (portrait == nullptr) continue;
        const Point at = portrait->topLeft();
        // The point is shifted into the portrait's own frame: (110, 40) against a portrait at
        // (106, 36) is tested as (4, 4).
        if (portrait->contains(Point(point.x - at.x, point.y - at.y))) return true;
    }
    return false;
}

WRecruit* WPortraitWindow::roster() const {
    if (WGameMain* main = WGameMain::current()) return dynamic_cast<WRecruit*>(main->recruit);
    return forRecruitScreen ? dynamic_cast<WRecruit*>(parent()) : nullptr;
}

void WPortraitWindow::tick() {
    WGameMain* main = WGameMain::current();
    for (WPortrait* portrait : portraits) {
        if (portrait->tag < 0) continue;
        // Starts as a default handle, which setEntity still receives when there is no roster or
        // player to ask.
        EntityHandle handle;
        if (main == nullptr) {
            if (WRecruit* screen = roster()) handle = screen->memberAt(portrait->tag);
        } else if (Player* player = main->worldView->getPlayer()) {
            handle = player->getActorMemberHandle(portrait->tag);
        }
        portrait->setEntity(handle);
        Entity* entity = liveEntity(handle);
        // The flag lives on the entity, so a member marked by WRecruit::markSelected lights up
        // here with no call between the two windows.
        portrait->setHighlighted(entity != nullptr && (entity->mapFlags & MapEntity::kMarked) != 0);
    }
}

std::int32_t WPortraitWindow::slotOf(WindowEvent* event) {
    auto* portrait = event != nullptr ? dynamic_cast<WPortrait*>(event->window) : nullptr;
    return portrait != nullptr ? portrait->id : -1;
}

void WPortraitWindow::onSlotLeftPress(WindowEvent* event) {
    const std::int32_t slot = slotOf(event);
    if (slot < 0) return;
    if (WRecruit* screen = roster()) {
        screen->selectCandidate(slot);
        return;
    }
    WGameMain* main = WGameMain::current();
    // An open recruit window takes the click, even one that cannot answer it yet.
    if (main == nullptr || main->recruit != nullptr) return;
    // The second argument is true for a plain press and false while a shift or control key is
    // held.
    main->worldView->selectSquadSlot(slot, !shiftOrControlHeld());
}

void WPortraitWindow::onSlotRightPress(WindowEvent* event) {
    const std::int32_t slot = slotOf(event);
    if (slot < 0) return;
    if (WRecruit* screen = roster()) {
        screen->dismiss(slot);
        return;
    }
    WGameMain* main = WGameMain::current();
    if (main == nullptr || main->recruit != nullptr) return;
    // Slot 0 and multiplayer worlds stop here, before the squad is touched.
    if (theWorld == nullptr || theWorld->multiplayer != 0 || slot == 0) return;
    Player* player = main->worldView->getPlayer();
    if (player == nullptr) return;
    // Put back at its squad position: the order changes only when it was out of place.
    const std::vector<EntityHandle> before(player->squad.begin(), player->squad.end());
    player->reinsertMember(slot);
    if (std::equal(before.begin(), before.end(), player->squad.begin(), player->squad.end())) return;
    // A change of the World outside the commands: a replay would not play it.
    Client& client = main->client;
    // With recording already stopped, or during a replay, there is no recording left to end.
    if (client.recordingStopped || client.replayMode) return;
    client.recording.clear();
    client.recordingStopped = true;
    theWorld->recordingStopped = true;
    worldLog("Replay ended: the squad's order changed from the portrait strip");
}
