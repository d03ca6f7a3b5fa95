#include "game/gui/screens/WGameWorld.h"

#include "engine/map/MapProjection.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/net/Client.h"
#include "game/world/World.h"

std::int32_t ClientMapViewer::viewingPlayerNumber() const {
    if (theWorld == nullptr) return 0;
    const std::int32_t own = playerinfo::playerId(client_.ownPlayer);
    for (const Player& player : theWorld->players)
        if (static_cast<std::int32_t>(player.info.networkId) == own) return player.index;
    return 0;
}

WGameWorld::WGameWorld(WWindow* parent, Client& client, const Rect& rect)
    : WMapWindow(parent, &viewer_, rect), viewer_(client) {}

Player* WGameWorld::sightPlayer() {
    Player* player = getPlayer();
    return player != nullptr && player->isHuman() && !player->squad.empty() ? player : nullptr;
}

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
    if (Player* player = getPlayer()) player->currentEntity = entity;
}

bool WGameWorld::showsEntity(EntityHandle entity) {
    const Entity* shown = liveEntity(entity);
    if (shown == nullptr) return false;
    const Vector3& at = shown->worldPosition();
    const Point point =
        worldToScreen(Integer3(MapProjection::truncate(at.x * 4.0f), MapProjection::truncate(at.y * 4.0f),
                               MapProjection::truncate(at.z * 4.0f)));
    return Rect(0, 0, width(), height()).contains(point);
}

void WGameWorld::onSelectionChanged() {
    if (Player* player = getPlayer()) player->currentEntity = firstSelectedUnit();
}
