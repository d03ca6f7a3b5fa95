// The path planner's step search around a node and the relation-filtered
// nearby query.

#include "game/world/WorldNearby.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/map/TileFlags.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

namespace {

/// How many squad members ahead the nearby walk fetches their table slots.
constexpr std::size_t kNearbyLookAhead = 8;

bool overlaps(const Box3& a, const Integer3& p, const Integer3& q) {
    return a.overlaps(Box3(p.x, p.y, p.z, q.x, q.y, q.z));
}

}  // namespace

// ---- Direction search ------------------------------------------------------------------

DirSearch::DirSearch(const Box3& moverBox, MapObjectCore* self, std::uint8_t countAll, std::uint8_t climb,
                     std::uint8_t passDoors)
    : countAllEntities(countAll), canClimb(climb), passUnlockedDoors(passDoors) {
    const Box3& m = moverBox;
    setBox(Box3(m.x0 - 1, m.y0 - 2, m.z0 - 1, m.x1 + 1, m.y1 + 2, m.z1 + 1));
    includeEthereal = 0;
    includeTrellis = 1;
    if (self != nullptr) self->searchStamp = stamp;
    outerBox = Box3(m.x0 - 1, m.y0, m.z0 - 1, m.x1 + 1, m.y1 + 2, m.z1 + 1);
    for (std::int32_t i = 0; i < 3; ++i) {
        for (std::int32_t j = 0; j < 4; ++j) {
            for (std::int32_t k = 0; k < 3; ++k) {
                cell(i, j, k).box =
                    Box3(m.x0 + i - 1, m.y0 + j - 2, m.z0 + k - 1, m.x1 + i - 1, m.y1 + j - 2, m.z1 + k - 1);
            }
        }
    }
}

void DirSearch::test(MapObjectCore* object) {
    const std::uint16_t f = object->flags;
    if ((f & TileFlag::kEthereal) != 0) return;
    if (object->searchStamp == stamp) return;
    object->searchStamp = stamp;
    if (!overlaps(box, object->position, object->farCorner)) return;
    Entity* entity = entityOfMapObject(object);
    if (countAllEntities == 0 && !object->isTileInstance() && entity != nullptr) {
        if (entity->isActor() && object->farCorner.x - object->position.x < 12) return;
        if (passUnlockedDoors != 0 && entity->isDoor() && entity->isUsable() && !entity->isLocked()) return;
    }
    const bool allLayers = overlaps(outerBox, object->position, object->farCorner);
    const bool solid = (f & (TileFlag::kEthereal | TileFlag::kOutsideArea)) == 0 &&
                       (object->isTileInstance() || entity == nullptr || (!entity->isActor() && !entity->isVehicle()));
    const Integer3& p = object->position;
    const Integer3& q = object->farCorner;
    const std::int32_t xExtent = q.x - p.x;
    const std::int32_t zExtent = q.z - p.z;
    // A cell's box is the mover's shifted per axis: the object meets cell
    // (i, j, k) exactly when it meets column i on x, layer j on y and row k on z.
    bool onX[3];
    bool onY[4];
    bool onZ[3];
    for (std::int32_t n = 0; n < 3; ++n) {
        const Box3& bx = cell(n, 0, 0).box;
        const Box3& bz = cell(0, 0, n).box;
        onX[n] = bx.x0 < q.x && p.x < bx.x1;
        onZ[n] = bz.z0 < q.z && p.z < bz.z1;
    }
    for (std::int32_t n = 0; n < 4; ++n) {
        const Box3& by = cell(0, n, 0).box;
        onY[n] = by.y0 < q.y && p.y < by.y1;
    }
    for (std::int32_t i = 0; i < 3; ++i) {
        if (!onX[i]) continue;
        for (std::int32_t j = 0; j < (allLayers ? 4 : 2); ++j) {
            if (!onY[j]) continue;
            for (std::int32_t k = 0; k < 3; ++k) {
                DirCell& c = cell(i, j, k);
                if (c.occupied != 0 || !onZ[k]) continue;
                c.occupied = 1;
                c.object = object;
                c.solid = solid ? 1 : 0;
                if (j == 1 || j == 2) feetContact = 1;
                if (canClimb != 0 && climbFound == 0 && (f & TileFlag::kClimbable) != 0) {
                    const bool facesX = xExtent <= zExtent;
                    if ((facesX && i == 2 && k == 1) || (!facesX && i == 1 && k == 2)) climbFound = 1;
                }
            }
        }
    }
}

void DirSearch::resolveMoves() {
    DirCell& under = cell(1, 0, 1);
    const bool climbOnTop =
        climbFound != 0 && under.object != nullptr && (under.object->flags & TileFlag::kClimbable) != 0;
    DirCell& down = cell(1, 1, 1);
    if (down.occupied == 0 && (under.occupied != 0 || climbFound != 0)) down.open = 1;
    DirCell& up = cell(1, 3, 1);
    for (std::int32_t i = 0; i < 3; ++i) {
        for (std::int32_t k = 0; k < 3; ++k) {
            if (i == 1 && k == 1) continue;
            DirCell& level = cell(i, 2, k);
            if (feetContact != 0 && level.open == 0 && level.occupied == 0) {
                const DirCell& floor = cell(i, 1, k);
                const DirCell& deep = cell(i, 0, k);
                if ((floor.occupied != 0 && floor.solid != 0) || (deep.occupied != 0 && deep.solid != 0) ||
                    climbOnTop) {
                    level.open = 1;
                }
            }
            if (up.open == 0 && up.occupied == 0) {
                if (climbFound != 0 || (cell(i, 3, k).occupied == 0 && down.occupied != 0 && level.occupied != 0)) {
                    up.open = 1;
                }
            }
        }
    }
    // No corner cutting: a diagonal needs both orthogonal steps beside it.
    if (cell(0, 2, 1).open == 0) cell(0, 2, 0).open = cell(0, 2, 2).open = 0;
    if (cell(1, 2, 2).open == 0) cell(0, 2, 2).open = cell(2, 2, 2).open = 0;
    if (cell(1, 2, 0).open == 0) cell(0, 2, 0).open = cell(2, 2, 0).open = 0;
    if (cell(2, 2, 1).open == 0) cell(2, 2, 0).open = cell(2, 2, 2).open = 0;
    firstOpen = kCellCount;
    for (std::int32_t c = 0; c < kCellCount; ++c) {
        if (cells[static_cast<std::size_t>(c)].open != 0) {
            firstOpen = c;
            break;
        }
    }
}

// ---- The squads filed by x ---------------------------------------------------------------------

void World::fileNearbySides() {
    ++nearbyFilings;
    // Every slot's drift counts from here.
    for (EntityTableSlot& slot : entityTable) slot.filedX = slot.position.x;
    nearbyDrift = 0.0f;
    nearbySides_.resize(players.size());
    std::vector<std::pair<float, std::uint32_t>> order;
    for (std::size_t p = 0; p < players.size(); ++p) {
        NearbySide& side = nearbySides_[p];
        const ::SquadList& squad = players[p].squad;
        side.version = squad.flatVersion();
        const std::vector<EntityHandle>& flat = squad.flat();
        side.members = flat.data();
        side.memberCount = flat.size();
        side.always.clear();
        order.clear();
        for (std::size_t at = 0; at < flat.size(); ++at) {
            const EntityHandle handle = flat[at];
            // The query skips a handle of slot 0 whatever the slot holds.
            if (handle.index == 0) continue;
            const auto position = static_cast<std::uint32_t>(at);
            // A handle naming no entity now may name a slot's next occupant,
            // whose position nothing bounds: every query reads it.
            const EntityTableSlot* live = slotOf(handle);
            if (live != nullptr && live->entity != nullEntity && std::fabs(live->position.x) <= NearbySide::kFarthest) {
                order.emplace_back(live->position.x, position);
            } else {
                side.always.push_back(position);
            }
        }
        std::sort(order.begin(), order.end());
        side.xs.resize(order.size());
        side.byX.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            side.xs[i] = order[i].first;
            side.byX[i] = order[i].second;
        }
    }
    nearbyFiled_ = true;
}

const NearbySide* World::nearbySide(std::size_t player) {
    if (!fileNearby || player >= players.size()) return nullptr;
    bool holds = nearbyFiled_ && nearbyDrift <= NearbySide::kDriftLimit && nearbySides_.size() == players.size();
    if (holds) {
        const ::SquadList& squad = players[player].squad;
        const NearbySide& side = nearbySides_[player];
        const std::uint64_t version = squad.flatVersion();
        const std::vector<EntityHandle>& flat = squad.flat();
        holds = side.version == version && side.members == flat.data() && side.memberCount == flat.size();
    }
    if (!holds) fileNearbySides();
    return &nearbySides_[player];
}

// ---- Nearby query ------------------------------------------------------------------------------

bool nearbyQueryMayFind(const World& world, const Vector3& centre, float radius) {
    // The query's own arithmetic: a member it would take is one this takes.
    const float reach2 = radius * radius;
    if (reach2 == 0.0f) return true;
    Entity* const nullEntity = world.getNullEntity();
    int looked = 0;
    for (const Player& player : world.players) {
        for (const EntityHandle handle : player.squad.flat()) {
            if (++looked > kNearbyLookLimit) return true;
            if (handle.index == 0) continue;
            const EntityTableSlot* const live = world.slotOf(handle);
            if (live == nullptr || live->entity == nullEntity) continue;
            if ((live->position - centre).lengthSquared() < reach2) return true;
        }
    }
    return false;
}

NearbyEntityQuery::NearbyEntityQuery(EntityHandle selfHandle, const Vector3& queryCentre, float radius,
                                     std::uint8_t onlyAlive, int mode)
    : radiusSquared(radius * radius), centre(queryCentre), aliveOnly(onlyAlive) {
    Entity* entity = selfHandle.resolve();
    ownPlayer = entity->playerIndex;
    const bool playerExists = ownPlayer >= 0 && static_cast<std::size_t>(ownPlayer) < theWorld->players.size();
    const bool selfValid = entity != theWorld->getNullEntity() && selfHandle.index != 0;
    if (!playerExists || !(selfValid || mode == 4)) return;
    const Player& own = theWorld->players[static_cast<std::size_t>(ownPlayer)];
    self = selfHandle;
    ownTeam = own.info.team;
    ownPlayerIsHuman = own.isHuman() ? 1 : 0;
    for (std::size_t p = 0; p < theWorld->players.size(); ++p) addPlayerEntities(static_cast<int>(p), mode);
}

void NearbyEntityQuery::addPlayerEntities(int p, int mode) {
    World& world = *theWorld;
    const std::int8_t r = ownPlayerIsHuman != 0 ? world.getRelation(p, ownPlayer) : world.getRelation(ownPlayer, p);
    const Player& player = world.players[static_cast<std::size_t>(p)];
    if (p != 0) {
        bool keep = false;
        switch (mode) {
            case 0:
                keep = r < 0;
                break;
            case 1:
                keep = player.info.team == ownTeam;
                break;
            case 2:
                keep = p == ownPlayer;
                break;
            case 3:
                keep = r <= 0;
                break;
            case 4:
                keep = true;
                break;
            default:
                keep = false;
                break;
        }
        if (!keep) return;
    }
    Entity* selfEntity = self.resolve();
    Entity* const nullEntity = world.getNullEntity();
    const std::vector<EntityTableSlot>& table = world.table();
    const EntityTableSlot* const slots = table.data();
    const std::size_t slotCount = table.size();
    // The walk goes over the squad's flat copy: the questions asked below only read.
    const std::vector<EntityHandle>& squad = player.squad.flat();
    const EntityHandle* members = squad.data();
    std::size_t memberCount = squad.size();
    // Kept in registers over the walk (the calls below could otherwise change
    // them, as far as the compiler knows); the nearest distance goes back at the end.
    const Vector3 from = centre;
    const float reach2 = radiusSquared;
    const bool unbounded = reach2 == 0.0f;
    float best2 = bestDistanceSquared;
    // Whether the member counts at all; asked only of members near enough to matter.
    const auto passes = [&](Entity* entity, EntityHandle handle) {
        if (entity->footprint.isZero()) return false;
        if (aliveOnly != 0 && !entity->isAlive()) return false;
        if (p == 0 && entity->isVehicle()) {
            const std::int32_t owner = entity->playerIndex;
            const bool ownerValid = owner >= 0 && static_cast<std::size_t>(owner) < world.players.size();
            const std::int32_t ownerTeam = ownerValid ? world.players[static_cast<std::size_t>(owner)].info.team : 0;
            switch (mode) {
                case 0:
                    return entity->isVehicleEmpty() && worldEntityHooks().attitude(*selfEntity, handle) < 0;
                case 1:
                    return ownerTeam == ownTeam;
                case 2:
                    return ownPlayer == 0;
                case 3:
                    return entity->isVehicleEmpty() && worldEntityHooks().attitude(*selfEntity, handle) <= 0;
                case 4:
                    return true;
                default:
                    return false;
            }
        }
        return true;
    };
    const auto consider = [&](std::size_t at) {
        // A handle past the table, stale or of a free slot names the null
        // entity, which is skipped.
        const EntityHandle handle = members[at];
        if (handle.index == 0) return;
        const EntityTableSlot* const live = world.slotOf(handle);
        if (live == nullptr || live->entity == nullEntity) return;
        const EntityTableSlot& slot = *live;
        // The distance decides first, from the slot's copy of the position:
        // most members are far away and fail it, and their entities, each in
        // a heap object of its own, are never touched.
        const float d2 = (slot.position - from).lengthSquared();
        // Neither inside the radius nor nearer than the nearest so far: whatever
        // it answers, it changes nothing, and big squads are mostly far away.
        const bool inside = unbounded || d2 < reach2;
        if (!inside && !(d2 < best2)) return;
        if (!passes(slot.entity, handle)) return;
        if (d2 < best2) {
            best2 = d2;
            nearest = handle;
        }
        if (inside) results.push_back(handle);
    };
    const auto walkWhole = [&]() {
        for (std::size_t at = 0; at < memberCount; ++at) {
            if (at + kNearbyLookAhead < memberCount) {
                const std::uint16_t next = members[at + kNearbyLookAhead].index;
                if (next < slotCount) __builtin_prefetch(&slots[next]);
            }
            consider(at);
        }
        bestDistanceSquared = best2;
    };
    // A small squad is walked whole sooner than its filing is checked.
    constexpr float kFarthest = NearbySide::kFarthest;
    if (unbounded || memberCount < NearbySide::kFewestFiled || !(std::fabs(from.x) <= kFarthest) ||
        !(reach2 <= kFarthest * kFarthest)) {
        walkWhole();
        return;
    }
    const float reach = std::sqrt(reach2);
    const NearbySide* filed = world.nearbySide(static_cast<std::size_t>(p));
    // Only the members that may lie within reach, or as near as the nearest
    // member that counts, are walked, in squad order: the walk then answers as
    // the whole one does. Positions lie within the drift of where they were
    // filed; the margin covers the roundings of the distances. Answers false
    // when a look at a member filed the squads anew on the way.
    std::vector<std::uint32_t> picked;
    const auto pickFiled = [&](const NearbySide& side) {
        const std::uint64_t filings = world.nearbyFilings;
        const float drift = world.nearbyDrift;
        const float margin = 1.0e-3f + 1.0e-4f * (std::fabs(from.x) + reach + drift);
        const float spread = drift + margin;
        picked = side.always;
        // The nearest distance of a member that counts, among those picked.
        float bound = best2;
        const auto weigh = [&](std::uint32_t at) {
            const EntityHandle handle = members[at];
            if (handle.index == 0) return true;
            const EntityTableSlot* const live = world.slotOf(handle);
            if (live == nullptr || live->entity == nullEntity) return true;
            const float d2 = (live->position - from).lengthSquared();
            if (d2 < bound && passes(live->entity, handle)) bound = d2;
            return world.nearbyFilings == filings;
        };
        for (const std::uint32_t at : side.always) {
            if (!weigh(at)) return false;
        }
        const std::vector<float>& xs = side.xs;
        const auto first =
            static_cast<std::ptrdiff_t>(std::lower_bound(xs.begin(), xs.end(), from.x - (reach + spread)) - xs.begin());
        const auto last =
            static_cast<std::ptrdiff_t>(std::upper_bound(xs.begin(), xs.end(), from.x + (reach + spread)) - xs.begin());
        for (std::ptrdiff_t k = first; k < last; ++k) {
            const std::uint32_t at = side.byX[static_cast<std::size_t>(k)];
            picked.push_back(at);
            if (!weigh(at)) return false;
        }
        // Further out on x, the nearer side first, until no member left could be
        // as near as the nearest that counts.
        const auto outOfReach = [&](float gap) {
            const float least = gap - spread;
            return least > 0.0f && least * least * (1.0f - 1.0e-4f) > bound;
        };
        std::ptrdiff_t left = first - 1;
        auto right = last;
        const auto count = static_cast<std::ptrdiff_t>(xs.size());
        for (;;) {
            const bool leftOpen = left >= 0 && !outOfReach(from.x - xs[static_cast<std::size_t>(left)]);
            const bool rightOpen = right < count && !outOfReach(xs[static_cast<std::size_t>(right)] - from.x);
            if (!leftOpen && !rightOpen) break;
            const bool takeLeft = leftOpen && (!rightOpen || from.x - xs[static_cast<std::size_t>(left)] <=
                                                                 xs[static_cast<std::size_t>(right)] - from.x);
            const std::uint32_t at = side.byX[static_cast<std::size_t>(takeLeft ? left-- : right++)];
            picked.push_back(at);
            if (!weigh(at)) return false;
        }
        return true;
    };
    if (filed == nullptr) {
        walkWhole();
        return;
    }
    if (!pickFiled(*filed)) {
        // The squad as it is now: a look at a member may have made its flat copy anew.
        const std::vector<EntityHandle>& now = player.squad.flat();
        members = now.data();
        memberCount = now.size();
        walkWhole();
        return;
    }
    std::sort(picked.begin(), picked.end());
    for (const std::uint32_t at : picked) consider(at);
    bestDistanceSquared = best2;
}
