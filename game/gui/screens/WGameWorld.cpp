/*
 * Shows the World in a map window and turns the mouse into hover labels, cursors and orders. Each
 * tick finds the entity under the mouse, clears the hover flags and lets the label builders set
 * them again; chooseCursor then reads those flags, so the cursor follows what the labels decided.
 * In the turn modes a timer, restarted by mouse moves, asks for the cost of a move once the mouse
 * rests. The labels and popup lines are child windows that may close by themselves, so removeChild
 * has to drop each pointer kept to them.
 */
#include "game/gui/screens/WGameWorld.h"

#include <algorithm>
#include <cstdio>

#include "common/GameCursors.h"
#include "common/Language.h"
#include "common/Options.h"
#include "engine/display/Cursor.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/image/Image.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapProjection.h"
#include "engine/map/Tile.h"
#include "engine/render/Render.h"
#include "engine/render/SpriteDrawRecord.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/combat/CombatText.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/net/Client.h"
#include "game/world/World.h"

namespace {

// The key-state codes of the two Control and the two Alt keys.
constexpr std::uint8_t kLeftControlKey = 18;
constexpr std::uint8_t kRightControlKey = 19;
constexpr std::uint8_t kLeftAltKey = 20;
constexpr std::uint8_t kRightAltKey = 21;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// The scale dims all three channels alike: white at 0.5 becomes half grey.
std::uint32_t packedOf(const ColorVector& c, float scale) {
    return WGameWorld::packedColour(c.r * scale, c.g * scale, c.b * scale);
}

// The format must take exactly one int. The result is cut to 31 characters; "%d%%" with 75 gives
// "75%".
String formatted(const char* format, std::int32_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, static_cast<int>(value));
    return String(buffer);
}

}  // namespace

// Looks for the player in a fixed order: a possessed one first, then the one whose network id
// matches the client's own player, and 0 when neither is found. The result is the player's index
// in the World, not the network id.
std::int32_t ClientMapViewer::viewingPlayerNumber() const {
    if (theWorld == nullptr) return 0;
    if (possessed >= 0) return possessed;
    const std::int32_t own = playerinfo::playerId(client_.ownPlayer);
    for (const Player& player : theWorld->players)
        if (static_cast<std::int32_t>(player.info.networkId) == own) return player.index;
    return 0;
}

WGameWorld::WGameWorld(WWindow* parent, Client& owner, const Rect& rect)
    : WMapWindow(parent, &viewer_, rect),
      client(owner),
      moveCostTimer(EventCallback(this, &WGameWorld::onMoveCostTimer)),
      viewer_(owner) {
    // Both rules are held as replaceable functions, so the labels call them without knowing who
    // answers.
    hitChanceQuery = estimateHitChance;
    moveCostQuery = [](Entity& unit, const Vector3& target) {
        // A unit that is not an Actor costs 0, which the cost timer takes as allowed but not worth
        // a label.
        auto* actor = dynamic_cast<Actor*>(&unit);
        return actor != nullptr ? actor->getMoveCost(target) : 0;
    };
    infoLabel = new WPopupLine(this);
    chanceLabel = new WPopupLine(this);
    costLabel = new WPopupLine(this);
}

WGameWorld::~WGameWorld() {
    // The timer is stopped and its callback emptied first, so it cannot call into a window that is
    // being taken down.
    controls::stopTimer(moveCostTimer);
    moveCostTimer.callback = EventCallback();
    popupStacks.clear();
    screenLines.clear();
}

// Gives the viewing player only when it is human and has a squad; in other cases the result is
// null, which callers must expect.
Player* WGameWorld::sightPlayer() {
    Player* player = getPlayer();
    return player != nullptr && player->isHuman() && !player->squad.empty() ? player : nullptr;
}

// Tries the viewing player's start when there is a squad, then the first living squad member of
// any player, then the viewer's start even without a squad. That last resort still answers false,
// so false does not mean that the view stayed where it was.
bool WGameWorld::centreOnStart() {
    Player* viewer = getPlayer();
    if (viewer != nullptr && !viewer->squad.empty()) {
        centreOn(viewer->startPosition);
        return true;
    }
    if (theWorld != nullptr) {
        for (const Player& player : theWorld->players) {
            for (EntityHandle member : player.squad) {
                Entity* entity = liveEntity(member);
                if (entity == nullptr || !entity->isAlive()) continue;
                centreOn(entity->worldPosition());
                return true;
            }
        }
    }
    if (viewer != nullptr) centreOn(viewer->startPosition);
    return false;
}

void WGameWorld::centreOnEntity(EntityHandle entity) {
    const Entity* target = liveEntity(entity);
    if (target == nullptr) return;
    glideTo(target->worldPosition());
    // Makes the entity current as well, so that tick puts the map's focus point on it rather than
    // on the first selected unit.
    if (Player* player = getPlayer()) player->currentEntity = entity;
}

bool WGameWorld::showsEntity(EntityHandle entity) {
    const Entity* shown = liveEntity(entity);
    // On the very edge the entity is hardly seen: it counts once well inside.
    return shown != nullptr && isPointWellInside(shown->worldPosition());
}

void WGameWorld::onSelectionChanged() {
    // The current entity is renewed before the selection is shared, so both speak of the same
    // state.
    if (Player* player = getPlayer()) player->currentEntity = firstSelectedUnit();
    shareSelection();
}

// ---- Geometry --------------------------------------------------------------------

Point WGameWorld::projectToView(const Vector3& position) const {
    if (theWorld == nullptr) return Point();
    Render* render = theWorld->map.getRender();
    const Point half = render != nullptr ? render->viewOffset() : Point();
    const Point p = theWorld->map.projection().worldToScreen(position);
    return Point(p.x + half.x, p.y + half.y);
}

Point WGameWorld::popupAnchorOf(Entity& entity) {
    // A quarter of the box height, lowered by a tenth so the anchor sits just under the top:
    // corners 40 apart give 40 * 0.25 * 0.9 = 9.
    const float boxHeight = static_cast<float>(entity.farCorner.y - entity.position.y) * 0.25f * 0.9f;
    Vector3 at = entity.worldPosition();
    at.y += boxHeight;
    return projectToView(at);
}

bool WGameWorld::isEntityVisible(EntityHandle handle) {
    Entity* entity = liveEntity(handle);
    if (entity == nullptr) return false;
    const Point p = popupAnchorOf(*entity);
    // A margin of 50 pixels on every side keeps an entity counted while its anchor is just
    // outside. In a view 800 wide, x may run from -50 to 849.
    return p.x >= -50 && p.x < width() + 50 && p.y >= -50 && p.y < height() + 50;
}

bool WGameWorld::isPointWellInside(const Vector3& position) {
    const Point p = projectToView(position);
    // Here the margin goes inwards: in a view 800 wide, x must lie from 10 to 789.
    return p.x >= 10 && p.x < width() - 10 && p.y >= 10 && p.y < height() - 10;
}

// One long side is enough, so a flat or narrow band counts; a small jitter during a click stays at
// or under the threshold on both sides and remains a click.
bool WGameWorld::bandCounts() const { return band().width() > kBandThreshold || band().height() > kBandThreshold; }

bool WGameWorld::textsHidden() const { return client.worldViewToggle; }

bool WGameWorld::controlHeld() const { return isKeyDown(kLeftControlKey) || isKeyDown(kRightControlKey); }

// ---- Frame -----------------------------------------------------------------------------

void WGameWorld::draw(DrawContext& context) {
    // The base fills what the render does not cover with opaque black first.
    WMapWindow::draw(context);
}

// Collects the enemies that keep the fight going although the view does not draw them. Outside
// turn-based play, or without a viewing player, the list is empty. The pointers are fit for
// immediate use only, as nothing here keeps the entities alive.
std::vector<Entity*> WGameWorld::unseenFightHolders() {
    std::vector<Entity*> found;
    Player* viewer = getPlayer();
    if (theWorld == nullptr || theWorld->turnMode == 0 || viewer == nullptr) return found;
    for (const Player& side : theWorld->players) {
        if (&side == viewer) continue;
        for (EntityHandle handle : side.squad) {
            Entity* enemy = liveEntity(handle);
            if (enemy == nullptr || !enemy->isAlive() || enemy->isVehicle()) continue;
            // One the view draws has its own red circle.
            if ((enemy->mapFlags & MapObject::kVisible) != 0 && !enemy->isHidden()) continue;
            // Both must hold: a negative relation towards the viewer, and a World that names this
            // very entity as holding the fight open.
            if (theWorld->getRelation(viewer->index, enemy->playerIndex) < 0 && theWorld->holdsFightOpen(handle))
                found.push_back(enemy);
        }
    }
    return found;
}

void WGameWorld::drawOverMap(Render& render) {
    // In full light: the marker reads the same by night.
    static const ColorVector fullLight[4] = {ColorVector::white, ColorVector::white, ColorVector::white,
                                             ColorVector::white};
    // Rebuilt on each draw, so the list holds exactly what was painted last and can be erased by
    // the next invalidation.
    ringRects_.clear();
    const Point offset = render.viewOffset();
    for (Entity* enemy : unseenFightHolders()) {
        SpriteDrawRecord record;
        // The record keeps a pointer to the lights, which is why the array is static and outlives
        // the loop.
        record.cornerLights = fullLight;
        enemy->drawSelectionCircle(render, record, ColorVector(3.0f, 0.0f, 0.0f));
        const Rect at = enemy->selectionCircleRect();
        // The circle's rectangle lacks the view offset; it is added here so that the stored one
        // can go straight to invalidateRect.
        ringRects_.push_back(Rect(at.left + offset.x, at.top + offset.y, at.right + offset.x, at.bottom + offset.y));
    }
}

// Marks the old places as well as the new ones for redrawing. Without the old ones a ring would
// stay behind when its enemy moves, comes into sight or stops holding the fight; without the new
// ones it would not appear.
void WGameWorld::invalidateFightHolderRings() {
    for (const Rect& drawn : ringRects_) invalidateRect(drawn);
    // Stands before the use of theWorld and its render below; the old rectangles are dealt with
    // even when the mission is gone.
    if (!hasMission()) return;
    const Point offset = theWorld->map.getRender()->viewOffset();
    for (Entity* enemy : unseenFightHolders()) {
        const Rect at = enemy->selectionCircleRect();
        invalidateRect(Rect(at.left + offset.x, at.top + offset.y, at.right + offset.x, at.bottom + offset.y));
    }
}

// The order matters: focus and exit flag are set before the base runs its tick, the popups are
// laid out after it, and the hover is worked out last, on the map as it now stands.
void WGameWorld::tick() {
    if (Player* player = getPlayer(); player != nullptr && theWorld != nullptr) {
        // The current entity has precedence; the first selected unit serves only when that handle
        // is no longer live. With neither, the focus point stays where it was.
        if (Entity* current = liveEntity(player->currentEntity)) {
            theWorld->map.setFocusPoint(current->worldPosition());
        } else if (Entity* unit = liveEntity(firstSelectedUnit())) {
            theWorld->map.setFocusPoint(unit->worldPosition());
        }
    }
    // The map tints exit grid tiles while its world flag is set: exits show while they are on.
    if (theWorld != nullptr) theWorld->map.setWorldFlag(theWorld->exitGridsOn);
    WMapWindow::tick();
    invalidateFightHolderRings();
    for (EntityPopupStack& stack : popupStacks) layoutPopupStack(stack);
    keepScreenLinesBesidePopup();
    const std::int64_t now = worldClockMs();
    for (auto it = screenLines.begin(); it != screenLines.end();) {
        if ((*it)->expiry < now) {
            WPopupLine* line = *it;
            // The line leaves the list before it is closed. Closing can lead to removeChild, which
            // edits this same list, and the iterator would then point at an erased element.
            it = screenLines.erase(it);
            line->tryClose(16);
        } else {
            ++it;
        }
    }
    hoveredEntity = pickHoveredEntity();
    // Cleared on each tick, so a flag holds only if a label builder below sets it again. While a
    // counting band is dragged they stay cleared.
    hoverAttack = hoverAttackFriendly = hoverUsable = 0;
    if (isBandDragging() && bandCounts()) return;
    Entity* hovered = liveEntity(hoveredEntity);
    if (hovered != nullptr && !textsHidden()) {
        const EntityHandle unit = firstSelectedUnit();
        buildChanceLabel(*hovered, unit);
        buildInfoLabel(*hovered, unit);
        if (costLabel != nullptr) costLabel->hide();
    } else {
        // The name fades after a short delay, while the chance goes at once, since it would speak
        // of a target that is no longer under the mouse.
        if (infoLabel != nullptr) infoLabel->hideAfter(100);
        if (chanceLabel != nullptr) chanceLabel->hide();
        groundOrdersAllowed = 1;
    }
}

// At least 16 pixels each way, more when the cursor's picture reaches further. A picture 40 wide
// with its hot spot at 8 gives 40 - 8 + 2 = 34; one 20 wide gives 14, which is raised to 16.
Point WGameWorld::chanceLabelOffset() {
    // Past the attack cursor's lower right corner, where its badge sits.
    const Cursor* cursor = gameCursors.attack.get();
    const Image* image = cursor != nullptr ? cursor->image() : nullptr;
    if (image == nullptr) return Point(16, 16);
    return Point(std::max<std::int32_t>(16, static_cast<std::int32_t>(image->width()) - cursor->hotSpot().x + 2),
                 std::max<std::int32_t>(16, static_cast<std::int32_t>(image->height()) - cursor->hotSpot().y + 2));
}

// Decides the attack label and, with it, the attack flags that chooseCursor reads. Every path that
// hides the label also leaves hoverAttack at 0, so label and attack cursor appear together.
void WGameWorld::buildChanceLabel(Entity& hovered, EntityHandle unitHandle) {
    if (chanceLabel == nullptr) return;
    Entity* unit = liveEntity(unitHandle);
    const EntityHandle hoveredHandle = hovered.ownHandle;
    if (unit == nullptr || !unit->isAlive() || !hovered.isAlive() ||
        (hovered.mapFlags & MapObject::kSeenAtLevel2) != 0 || unit == &hovered) {
        chanceLabel->hide();
        return;
    }
    const bool several = hasSeveralSelected();
    // A unit that is down, dead or overloaded makes no attack: its own attack
    // check says why, and the chance rule is not asked about an attacker it refuses.
    HitChance chance;
    if (unit->isImmobile(false)) {
        chance = unit->canAttackEntity(hoveredHandle, 0);
        // The added flag makes sure the result counts as a failure, even if the attack check
        // itself found none.
        chance.failures = static_cast<std::uint16_t>(chance.failures | HitFailure::kAttackerBusy);
    } else {
        chance = hitChanceQuery(unitHandle, hoveredHandle);
    }
    ColorVector colour(1.0f, 1.0f, 1.0f);
    bool show = true;
    if (hovered.isVehicle()) {
        show = false;
    } else if (!(unit->isHostileTo(hoveredHandle) || hovered.isBreakable() || hovered.isTrap())) {
        if (style() != nullptr) colour = style()->color_consoleGreen;
        // Against a target that is neither hostile, breakable nor a trap, the label needs Control
        // held. This keeps plain hovering from offering an attack on a friend.
        show = controlHeld();
        if (show) hoverAttackFriendly = 1;
    }
    float scale = 1.0f;
    // Half brightness tells that the attack is refused at the moment, even when the text is still
    // a percentage.
    if (unit->canAttackEntity(hoveredHandle, 0).failures != 0) scale = 0.5f;
    if (!show) {
        chanceLabel->hide();
        return;
    }
    hoverAttack = 1;
    String text;
    std::uint32_t packed = packedOf(colour, scale);
    // For a single unit a failure replaces the number by a letter: R when the weapon cannot fire,
    // X for the rest. Too few action points are left out, so the chance can still be read, dimmed.
    // Without a weapon in hand the text stays empty.
    if (!several && chance.failures != 0 && (chance.failures & HitFailure::kNoActionPoints) == 0) {
        Entity* item = liveEntity(unit->getHandItem(unit->getCurrentHand()));
        if (item != nullptr && item->isWeapon()) {
            text = (chance.failures & HitFailure::kCannotFire) != 0 ? String("R") : String("X");
            packed = packedColour(scale, 0.0f, 0.0f);
        }
    } else if (skillTargeting != 0 || itemTargeting != 0) {
    } else if (several) {
        // Several attackers have no common chance, so no number is given.
        text = String("--%");
    } else {
        text = formatted("%d%%", chance.chance);
    }
    const Point& mouse = mousePos();
    const Point offset = chanceLabelOffset();
    chanceLabel->setText(text, Point(mouse.x + offset.x, mouse.y + offset.y), packed, true);
}

// Puts together name, owner, status, occupants and health as lines of one text. It also sets
// hoverUsable, so leaving early changes the cursor as well as the label.
void WGameWorld::buildInfoLabel(Entity& hovered, EntityHandle unitHandle) {
    if (infoLabel == nullptr) return;
    Entity* unit = liveEntity(unitHandle);
    const EntityHandle hoveredHandle = hovered.ownHandle;
    // Names come from players and files: they must not carry markup.
    String text = quoteMarkup(entityDisplayName(&hovered));
    if (!text.empty()) {
        Player* owner = playerOf(&hovered);
        if (owner != nullptr && owner->isHuman() && owner != playerOf(unit) && theWorld->multiplayer != 0)
            text += String("(") + quoteMarkup(owner->info.nameText()) + String(")");
        // The status goes on a second line only when there is a name; a nameless entity gets
        // neither.
        text += String("\n") + Language::gameTexts.lookup(hovered.getStatusText());
    }
    const bool friendlyVehicle = hovered.isVehicle() && unit != nullptr && unit->isFriendlyTo(hoveredHandle);
    if (friendlyVehicle) {
        EntityHandleList occupants;
        hovered.collectOccupants(occupants);
        for (EntityHandle occupant : occupants)
            if (Entity* rider = liveEntity(occupant)) text += String("\n- ") + quoteMarkup(entityDisplayName(rider));
    }
    // Health and the held item are shown for living actors when the selected unit has the perk at
    // index 0, and for living friendly vehicles without it.
    const bool perceptive = hovered.isActor() && unit != nullptr && unit->getAttributes().perks[0] != 0;
    if (hovered.isAlive() && (perceptive || friendlyVehicle)) {
        char line[160];
        std::snprintf(line, sizeof(line), "%s: %d", Language::helpTexts.lookup(String("hitPoints")).c_str(),
                      static_cast<int>(hovered.getStatus().hitPoints));
        Entity* held = liveEntity(hovered.getHandItem(hovered.getCurrentHand()));
        // The line for the held item is added even for an empty hand, where it stays blank.
        text += String("\n") + quoteMarkup(String(line)) + String("\n") +
                (held != nullptr ? quoteMarkup(entityDisplayName(held)) : String());
    }
    if (hovered.isEffect()) return;
    // Set before the next test, so an entity with that flag still offers the use cursor although
    // it gets no label text.
    hoverUsable = 1;
    if ((hovered.mapFlags & MapObject::kSeenAtLevel2) != 0) return;
    // The full quarter of the box height, so this label sits a little above the popup anchor.
    const Vector3 top = hovered.worldPosition() +
                        Vector3(0.0f, static_cast<float>(hovered.farCorner.y - hovered.position.y) * 0.25f, 0.0f);
    infoLabel->setText(text, projectToView(top), kInfoColour, false);
}

EntityHandle WGameWorld::pickHoveredEntity() {
    if (theWorld == nullptr) return EntityHandle();
    MapManager& map = theWorld->map;
    bool covered = false;
    // Runs backwards through the drawn objects, because what was drawn last lies on top and should
    // be picked first.
    for (std::int32_t i = map.getDrawnObjectCount() - 1; i >= 0; --i) {
        MapObjectCore* object = map.getDrawnObject(i);
        if (object == nullptr) continue;
        if (object->isTileInstance()) {
            // Once one floor or roof tile has been met, further tiles can change nothing, so their
            // lookup is spared.
            if (covered) continue;
            const Tile* tile = map.getTile(object->tileId);
            if (tile != nullptr && (tile->kind == static_cast<std::uint8_t>(TileKind::Floor) ||
                                    tile->kind == static_cast<std::uint8_t>(TileKind::Roof)))
                covered = true;
            continue;
        }
        auto* entity = dynamic_cast<Entity*>(static_cast<MapEntity*>(object));
        if (entity == nullptr) continue;
        // Below such a tile only actors and vehicles can still be picked. With an item, a roof, an
        // actor and a crate met in that order, the item wins; without the item, the actor does,
        // and the crate alone gives nothing.
        if (covered && !entity->isActor() && !entity->isVehicle()) continue;
        if (entity->className == String("CombatFX")) continue;
        return entity->ownHandle;
    }
    return EntityHandle();
}

// ---- Cursor ----------------------------------------------------------------------------

Cursor* WGameWorld::chooseCursor() {
    if (isBandDragging() && bandCounts()) return gameCursors.drag.get();
    Entity* hovered = liveEntity(hoveredEntity);
    if (skillTargeting != 0 || itemTargeting != 0)
        return hovered != nullptr ? gameCursors.skill.get() : gameCursors.cancelUse.get();
    // Has to come before the plain attack test, because a friendly target sets both flags and
    // would otherwise get the hostile cursor.
    if (hoverAttackFriendly != 0) return gameCursors.attackFriendly.get();
    if (hoverAttack != 0) return gameCursors.attack.get();
    const bool ctrl = controlHeld();
    // A mixed selection can set both: each living marked squad member counts as riding or on foot
    // by whether its vehicle is live.
    bool riding = false, onFoot = false;
    if (Player* player = getPlayer()) {
        for (EntityHandle member : player->squad) {
            Entity* unit = liveEntity(member);
            if (unit == nullptr || (unit->mapFlags & MapObject::kMarked) == 0 || !unit->isAlive()) continue;
            (liveEntity(unit->vehicle) != nullptr ? riding : onFoot) = true;
        }
    }
    // The held key inverts the option: with formation mode on it turns formation off, with it off
    // it turns it on.
    const bool formation = (Options::instance().formationMode != 0) != (formationKeyHeld != 0);
    Cursor* moveCursor = formation ? gameCursors.moveFormation.get() : gameCursors.move.get();
    if (riding && hovered == nullptr && ctrl) return gameCursors.vehicleOut.get();
    if (ctrl) {
        if (hovered != nullptr && hovered->isVehicle() && onFoot) return gameCursors.vehicleIn.get();
        // With Control held, walkable ground gives the move cursor even when an entity lies under
        // the mouse.
        if (walkableUnderCursor()) return moveCursor;
    }
    if (hoverUsable != 0 && hovered != nullptr) {
        // One's own living unit offers selection only while the World lets it act now; otherwise
        // the refusal cursor is shown.
        if (hovered->isAlive() && playerOf(hovered) == getPlayer() && getPlayer() != nullptr && !hovered->isVehicle())
            return theWorld->canActNow(hoveredEntity) ? gameCursors.select.get() : gameCursors.cancelUse.get();
        if (canTalkTo(hoveredEntity)) return gameCursors.speech.get();
        if (!onFoot) return gameCursors.use.get();
        return hovered->isVehicle() && ctrl ? gameCursors.vehicleIn.get() : gameCursors.use.get();
    }
    if (groundOrdersAllowed == 0 || !walkableUnderCursor()) return gameCursors.moveBad.get();
    const std::int32_t climb = climbDirectionAtCursor();
    if (climb > 0) return gameCursors.climbUp.get();
    if (climb < 0) return gameCursors.climbDown.get();
    return moveCursor;
}

void WGameWorld::updateCursor() { setCursor(chooseCursor()); }

// ---- Mouse -------------------------------------------------------------------------------

bool WGameWorld::onMouseMove(const Point& point, std::uint16_t modifiers) {
    if (theWorld != nullptr) {
        // The 1 x 1 pick rectangle; the base widens it to the band while one is dragged.
        pickAt(point);
        if (theWorld->turnMode == 1 || theWorld->turnMode == 2) {
            // Every move starts the delay afresh, so the cost is worked out only when the mouse
            // rests and not along its whole path.
            controls::restartTimer(moveCostTimer, kMoveCostDelayMs, false);
            if (costLabel != nullptr) costLabel->hide();
        }
    }
    return WMapWindow::onMouseMove(point, modifiers);
}

void WGameWorld::onMoveCostTimer(Event*) {
    controls::stopTimer(moveCostTimer);
    // The turn mode may have ended while the timer was running, so it is tested again.
    if (theWorld == nullptr || (theWorld->turnMode != 1 && theWorld->turnMode != 2)) return;
    Entity* unit = liveEntity(firstSelectedUnit());
    Vector3 target;
    const bool alt = isKeyDown(kLeftAltKey) || isKeyDown(kRightAltKey);
    // The pick also fills target, so it must succeed before the cost is asked. With Alt held the
    // point comes from the level pick instead of the surface.
    if (unit == nullptr || !(alt ? pickLevelPoint(target) : pickSurfacePoint(target))) return;
    const std::int32_t cost = moveCostQuery(*unit, target);
    // A negative cost means no way there: ground orders are barred, the cursor turns to the bad
    // move and a red X is shown. A cost of 0 stays allowed without a label, and 7 shows a white 7.
    groundOrdersAllowed = cost >= 0 ? 1 : 0;
    if (cost == 0 || costLabel == nullptr) return;
    const Point& mouse = mousePos();
    const Point at(mouse.x + 3, mouse.y + 16);
    if (cost > 0) {
        costLabel->setText(formatted("%d", cost), at, kWhite, true);
    } else {
        costLabel->setText(String("X"), at, kRed, true);
    }
}

bool WGameWorld::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    // A double click's release gives no order.
    if (releaseConsumed == 0) dispatchClick(point, button, modifiers, false);
    // Cleared on every release, so a double click swallows just the one release that belongs to
    // it.
    releaseConsumed = 0;
    return WMapWindow::onMouseRelease(point, button, modifiers);
}

// A double click on one of the player's own living actors selects the squad members around it. In
// every case the base then receives it as an ordinary press.
bool WGameWorld::onMouseDouble(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    releaseConsumed = 1;
    Player* player = getPlayer();
    Entity* hovered = liveEntity(hoveredEntity);
    if (button == 1 && player != nullptr && hovered != nullptr && hovered->isAlive() && hovered->isActor() &&
        playerOf(hovered) == player) {
        const Vector3 centre = hovered->worldPosition();
        for (EntityHandle member : player->squad) {
            Entity* unit = liveEntity(member);
            if (unit == nullptr) continue;
            // Both sides are squared, which spares the root. The clicked unit is at distance 0 and
            // so is always near.
            const bool near = (unit->worldPosition() - centre).lengthSquared() < kDoubleClickReachSquared;
            // Members out of reach lose their mark, so the group replaces the earlier selection
            // instead of adding to it.
            unit->mapFlags = static_cast<std::uint8_t>(near ? unit->mapFlags | MapObject::kMarked
                                                            : unit->mapFlags & ~MapObject::kMarked);
            unit->changeStamp = theWorld->nextChangeStamp();
        }
        // Read only after all marks are set, since the first selected unit depends on them.
        player->currentEntity = firstSelectedUnit();
        shareSelection();
    }
    return WMapWindow::onMousePress(point, button, modifiers);
}

bool WGameWorld::onMouseWheel(const Point&, float delta, std::uint16_t) {
    Entity* unit = liveEntity(firstSelectedUnit());
    if (unit == nullptr) return true;
    const EntityHandle weapon = unit->getHandItem(unit->getCurrentHand());
    Entity* item = liveEntity(weapon);
    // Turning by a positive delta cycles forwards, anything else backwards. Only the first
    // selected unit is served, and the wheel counts as handled even when there is no unit or
    // weapon.
    if (item != nullptr && item->isWeapon()) client.queueCycleWeaponMode(unit->ownHandle, weapon, !(delta > 0.0f));
    return true;
}

// Called when a child leaves the window. The plain pointers to it are dropped first and the base
// is called last, so no member still names the child when the base lets it go.
void WGameWorld::removeChild(WWindow* child) {
    // Lines close themselves when faded: no list keeps a gone one.
    if (child == infoLabel) infoLabel = nullptr;
    if (child == chanceLabel) chanceLabel = nullptr;
    if (child == costLabel) costLabel = nullptr;
    // Compared as windows: the child need not be a line.
    const auto isChild = [child](const WPopupLine* line) { return line == child; };
    screenLines.remove_if(isChild);
    for (EntityPopupStack& stack : popupStacks) {
        const std::size_t before = stack.lines.size();
        stack.lines.remove_if(isChild);
        // The count is kept apart from the list, so it falls by what was really removed: 3 lines
        // before and 2 after take off 1, and a stack without the child loses nothing.
        stack.count -= static_cast<std::int32_t>(before - stack.lines.size());
    }
    WMapWindow::removeChild(child);
}
