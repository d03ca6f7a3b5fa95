// Where the brain's character goes in a fight: a firing position, cover from
// its target, a random step aside, and whether it runs away at all.

#include <cmath>

#include "engine/map/MapSearch.h"
#include "engine/math/Matrix3.h"
#include "game/core/Appearance.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/world/SpatialSearch.h"

using brainsupport::cellOf;
using brainsupport::gapBetween;
using brainsupport::radiusOf;
using brainsupport::roundedCellOf;

namespace {

constexpr float kSixthOfHalfTurn = 0.5235988f;

Integer3 cellsOf(const Vector3& v) { return Integer3(cellOf(v.x), cellOf(v.y), cellOf(v.z)); }

/// The turn about the vertical axis by the angle, applied to the row vector.
Vector3 turned(const Vector3& v, float angle) {
    Matrix3 r;
    r.setScale(1.0f);
    r.rotateY(angle);
    Vector3 out;
    r.transformRowVector(out, v);
    return out;
}

/// Whether a line search between two cells meets a tile; the entity's own
/// object (when given) is passed over.
bool lineObstructed(const Integer3& from, const Integer3& to, Entity* skip) {
    LineSearch search;
    search.setSegment(Box3(from.x, from.y, from.z, to.x, to.y, to.z));
    if (skip != nullptr) skip->searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    return search.result != nullptr;
}

/// The point 0.9 of the box's height above the entity's position.
Vector3 sightPoint(Entity* e) {
    return e->worldPosition() + Vector3(0.0f, 0.9f * static_cast<float>(e->farCorner.y - e->position.y) * 0.25f, 0.0f);
}

}  // namespace

bool BaseAI::wantsToFlee() {
    Entity* actor = attached.resolve();
    Entity* boss = controller.resolve();
    const float injury = actor->getInjuryFraction();
    const float threshold = static_cast<float>(boss->getAggression()) * 0.1f;
    if (!(boss->getControllerType() == "Flee") && injury < threshold) return false;
    if (!chooseTarget()) return false;
    if (nature == "Coward") return true;
    return threshold < 5.0f && injury > 90.0f;
}

void BaseAI::sidestep() {
    Entity* actor = attached.resolve();
    if (!actor->isStanding() && standUpIfNeeded(20.0f) && !actor->isIdle()) return;
    const int c = theWorld->getRandom().next() % 3;
    const Vector3 direction = c == 1 ? -actor->orientation.row(2) : actor->orientation.row(0);
    const Vector3 from = actor->worldPosition();
    orderMove(from + direction * 20.0f, true, 15.0f, 1.0f);
    if (actor->isMoving()) {
        needsNewPosition = true;
        return;
    }
    orderMove(from + direction * 10.0f, true, 8.0f, 2.0f);
    needsNewPosition = actor->isMoving();
}

Vector3 BaseAI::findCover(const Vector3& low, const Vector3& high, std::int32_t attackClass) {
    if (theWorld == nullptr) return Vector3();
    Entity* actor = attached.resolve();
    Entity* target = currentTarget.resolve();
    const Integer3 a(roundedCellOf(low.x), roundedCellOf(low.y), roundedCellOf(low.z));
    const Integer3 b(roundedCellOf(high.x), roundedCellOf(high.y), roundedCellOf(high.z));
    ListCollision search;
    search.setBox(Box3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::max(a.x, b.x) + 1,
                       std::max(a.y, b.y) + 1, std::max(a.z, b.z) + 1));
    theWorld->map.runSearch(search);

    const float gap = gapBetween(actor, target);
    const float lowest = actor->worldPosition().y + (attackClass == 7 ? 20.0f : 0.3f);
    const float nearest = attackClass == 2 ? 16.0f : 11.0f;
    MapObjectCore* best = nullptr;
    float bestScore = 0.0f;
    for (MapObjectCore* object : search.results) {
        // The parties themselves are no cover; ethereal objects never reach here.
        if (object == static_cast<MapObjectCore*>(actor) || object == static_cast<MapObjectCore*>(target)) continue;
        const Integer3& p = object->position;
        const Integer3& q = object->farCorner;
        const float top = static_cast<float>(q.y) * 0.25f;
        const Vector3 centre(static_cast<float>(p.x + q.x) * 0.125f, static_cast<float>(p.y + q.y) * 0.125f,
                             static_cast<float>(p.z + q.z) * 0.125f);
        const float toActor = (centre - actor->worldPosition()).length();
        const float toTarget = (centre - target->worldPosition()).length();
        if (top < lowest || toTarget < nearest || std::fabs(gap - toTarget) < 3.0f) continue;
        if ((attackClass == 1 || attackClass == 5) && !(toActor <= gap)) continue;
        if ((attackClass == 2 || attackClass == 4) && !(gap <= toActor)) continue;
        const float score = 5.0f / std::max(toActor, 0.001f);
        if (best == nullptr || score > bestScore) {
            best = object;
            bestScore = score;
        }
    }
    if (best == nullptr) return Vector3();

    const Vector3 d = (actor->worldPosition() - target->worldPosition()).normalised();
    const Integer3& p = best->position;
    const Integer3& q = best->farCorner;
    float x = static_cast<float>(d.x > 0.0f ? q.x : p.x) * 0.25f;
    float z = static_cast<float>(d.z > 0.0f ? q.z : p.z) * 0.25f;
    if (std::fabs(d.x) > 2.0f * std::fabs(d.z)) z = static_cast<float>(p.z + q.z) * 0.125f;
    if (std::fabs(d.z) > 2.0f * std::fabs(d.x)) x = static_cast<float>(p.x + q.x) * 0.125f;
    const float s = radiusOf(actor);
    return Vector3(x + s * d.x, static_cast<float>(p.y) * 0.25f + s * d.y, z + s * d.z);
}

bool BaseAI::isInCover(EntityHandle handle) {
    if (theWorld == nullptr) return false;
    const bool self = handle == attached;
    Entity* e = liveEntity(self ? attached : handle);
    Entity* other = liveEntity(self ? currentTarget : attached);
    // Without the other party there is nothing to have cover from.
    if (e == nullptr || other == nullptr || !e->isAlive()) return false;
    const Vector3 towards = other->worldPosition() - e->worldPosition();
    if (towards.length() < 3.0f) return false;
    const Integer3 point = cellsOf(e->worldPosition() + towards.normalised() * 3.0f);
    const Integer3& lo = e->position;
    const Integer3& hi = e->farCorner;
    const std::int32_t third = (hi.y - lo.y) / 3;
    const std::int32_t xm = (lo.x + hi.x) / 2;
    const std::int32_t zm = (lo.z + hi.z) / 2;
    const Integer3 high(point.x, lo.y + 2 * third, point.z);
    return lineObstructed(Integer3(lo.x - 1, lo.y, lo.z - 1), point, nullptr) ||
           lineObstructed(Integer3(hi.x + 1, lo.y, lo.z - 1), point, nullptr) ||
           lineObstructed(Integer3(xm, lo.y + third, zm), high, nullptr) ||
           lineObstructed(Integer3(xm, lo.y + 2 * third, zm), high, nullptr);
}

void BaseAI::findFiringDirection(std::int32_t attackClass, Vector3& v) {
    Entity* actor = attached.resolve();
    Entity* target = currentTarget.resolve();
    if (attackClass == 2 || attackClass == 4) {
        v = -v;
    } else if (attackClass == 3 || attackClass == 6) {
        const Vector3 u = v.normalised();
        const Vector3 c0 = -u;
        const Vector3 c1 = turned(c0, kSixthOfHalfTurn);
        const Vector3 candidates[3] = {c0, c1, -c1};
        const Vector3 from = target->worldPosition() + Vector3(0.0f, 0.3f, 0.0f);
        const Vector3* taken = nullptr;
        for (const Vector3& c : candidates) {
            if (!lineObstructed(cellsOf(from), cellsOf(from + c * 3.0f), target)) {
                taken = &c;
                break;
            }
        }
        if (taken != nullptr) {
            v = target->worldPosition() + *taken * gapBetween(actor, target) - actor->worldPosition();
        } else {
            v = u;
        }
    } else if (v.lengthSquared() <= 80.0f) {
        v = v.normalised();
    } else {
        BlockCountSearch search;
        const Integer3 a = cellsOf(sightPoint(actor));
        const Integer3 b = cellsOf(sightPoint(target));
        search.setSegment(Box3(a.x, a.y, a.z, b.x, b.y, b.z));
        actor->searchStamp = search.stamp;
        target->searchStamp = search.stamp;
        theWorld->map.runSearch(search);
        const std::int32_t n = search.blockers;
        if (n > 0) {
            const float steps = static_cast<float>(n % 2 == 1 ? n : -n);
            v = turned(v.normalised(), steps * kSixthOfHalfTurn);
        }
    }
    v = v.normalised();
}

float BaseAI::moveForAttack(std::int32_t attackClass) {
    Entity* actor = attached.resolve();
    Entity* target = liveEntity(currentTarget);
    if (target == nullptr || !target->isAlive()) {
        raiseDemeanour(String("MoveFlee"));
        return 0.0f;
    }
    if (mayRelocate && attackClass == 0 && brainsupport::draw() < 0.2f && actor->getBestHealing() > 0.0f) {
        actor->useBestHealing();
        return targetRating;
    }
    const float range = actor->getActiveHandItem().resolve()->getRange(attached);
    const float gap = gapBetween(actor, target);
    const Vector3 u = (target->worldPosition() - actor->worldPosition()).normalised();
    demeanourGoal = target->worldPosition();
    const bool run = canRun();
    if (range - gap < 0.0f) {
        if (attackClass == 1 || attackClass == 5 || range < 5.0f) {
            if (!standUpIfNeeded((target->worldPosition() - actor->worldPosition()).length())) {
                orderMove(target->worldPosition(), run, range, 1.5f);
            }
            return targetRating;
        }
        if (isInCover(attached)) {
            if (lowerPostureToShoot()) {
                lowerPostureToShoot();
                actor->refillActionPoints(false);
            }
            return targetRating;
        }
    }
    Vector3 v = u * gap;
    findFiringDirection(attackClass, v);
    const float step = attackClass == 2 || attackClass == 4 ? 10.0f : std::min(gap - 5.0f, 10.0f);
    if (step < 0.0f) return targetRating;
    Vector3 point = actor->worldPosition() + v * step;
    bool covered = false;
    if (useCover && gap > 10.0f) {
        const float reach = step - 2.0f;
        const Vector3 cover = findCover(Vector3(point.x - reach, point.y, point.z - reach),
                                        Vector3(point.x + reach, point.y + 2.0f, point.z + reach), attackClass);
        if (!(cover == Vector3())) {
            point = cover;
            covered = true;
        }
    }
    if (!covered && attackClass < 3) return targetRating;
    if (!controller.resolve()->isPositionAllowed(attached, point, false)) return targetRating;
    if (liveEntity(findSquadmateNear(point)) != nullptr) return targetRating;
    if (!standUpIfNeeded((point - actor->worldPosition()).length())) {
        actor->stopMoving(false);
        orderMove(point, run, 0.0f, static_cast<float>(pathAttempts + 1) * 0.25f);
        ++pathAttempts;
    }
    return targetRating;
}

bool BaseAI::lowerPostureToShoot() {
    Entity* actor = attached.resolve();
    Entity* target = currentTarget.resolve();
    const Vector3& at = actor->worldPosition();
    if (actor->isProne() || !target->isAlive()) return false;
    if (actor->getActiveHandItem().resolve()->getRange(attached) < 5.0f) return false;
    if (actor->isStanding() && !actor->canCrouchAt(at, 1)) return false;
    if (actor->isCrouching() && !actor->canLieAt(at, 1)) return false;
    if (gapBetween(actor, target) < 5.0f || !actor->canSee(currentTarget)) return false;
    if (actor->isCrouching() && !appearanceSupportsPosture(actor->getRaceType(), String("Prone"))) return false;
    actor->lowerPosture(true);
    return true;
}
