/*
 * Watches a sneaking entity, held in the attached handle, and ends the sneaking once it is
 * noticed. Each timer call runs checkHidden, which puts nearby entities through observerNotices
 * one by one. If none notices, the next check is scheduled; otherwise the reveal is reported, the
 * sneaker's brain is told and the watcher removes itself. Entities are looked up again by handle
 * after calls that may have removed them.
 */
#include "game/entity/unusable/Sneak.h"

#include <cmath>

#include "engine/math/DetMath.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/GameEvent.h"
#include "game/entity/combat/Reason.h"
#include "game/world/MissionFile.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

constexpr int kPerkSilentRunning = 13;
constexpr int kPerkGhost = 32;
constexpr int kPerkKeenEyes = 93;

/// An angle of atan2 brought into 0..2π.
double fullTurn(double angle) { return angle < 0.0 ? angle + 2.0 * detmath::kPi : angle; }

bool isIdleAction(const String& action) {
    return action.empty() || action == "Fidget" || action == "Armed" || action == "Breathe" || action == "Burrowed";
}

// Answers null unless the attached entity is alive and reports itself as a BaseAI, so callers must
// allow for units without a brain.
BaseAI* brainOf(Entity& unit) {
    Entity* brain = liveEntity(unit.attached);
    return brain != nullptr && brain->isBaseAI() ? dynamic_cast<BaseAI*>(brain) : nullptr;
}

/// 1 when the observer faces the sneaker (within 60 degrees), falling to 0 facing away.
float facingFactor(Entity& observer, const Vector3& sneaker) {
    const Vector3 forward = observer.orientation.row(2);
    const double heading = fullTurn(detmath::atan2(forward.x, forward.z));
    const Vector3 d = sneaker - observer.worldPosition();
    const double bearing = fullTurn(detmath::atan2(d.x, d.z));
    double angle = std::fabs(heading - bearing);
    // Takes the shorter way round: headings of 350 and 10 degrees differ by 340, which becomes 20.
    if (angle > detmath::kPi) angle = 2.0 * detmath::kPi - angle;
    const double degrees = angle * 180.0 / detmath::kPi;
    // At 90 degrees this gives 0.75, at 120 it gives 0.5 and at 180 it gives 0.
    return degrees > 60.0 ? static_cast<float>(1.0 - (degrees - 60.0) / 120.0) : 1.0f;
}

/// How far the observer is from the near edge of the sneaker's body.
float effectiveDistance(Entity& sneaker, Entity& observer) {
    const Vector3 towards = sneaker.worldPosition() - observer.worldPosition();
    // Standing on the sneaker: no direction to pull along.
    if (towards == Vector3()) return 0.0f;
    const Vector3 u = towards.normalised();
    // One quarter turns the sum of the two widths into a mean half width, the other turns map
    // units into world units. A body 4 by 4 map units wide gives 8 / 16 = 0.5.
    const float size =
        static_cast<float>((sneaker.farCorner.x - sneaker.position.x) + (sneaker.farCorner.z - sneaker.position.z)) *
        0.25f * 0.25f;
    return (sneaker.worldPosition() - u * size - observer.worldPosition()).length();
}

}  // namespace

Entity* Sneak::ClassTypeSneak::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Sneak::ClassTypeSneak::getClassName() { return String("Sneak"); }
std::int32_t Sneak::ClassTypeSneak::getClassFlags() { return kInline; }

Sneak::ClassTypeSneak& Sneak::classType() {
    static ClassTypeSneak type;
    return type;
}

Sneak* Sneak::createUnregistered() { return createOfClass<Sneak>(classType(), false); }

Sneak* Sneak::createRegistered() { return createOfClass<Sneak>(classType(), true); }

Sneak::Sneak() { className = String("Sneak"); }

void Sneak::start() {
    Entity::start();
    // A saved game's load brings back the think it was saved with.
    if (theWorld != nullptr && !isBeingRestored()) nextGameThink = theWorld->gameClock + 1;
}

void Sneak::createChildren() {
    if (theWorld != nullptr) nextGameThink = theWorld->gameClock + 1;
}

void Sneak::onTimer() {
    if (theWorld == nullptr) return;
    Entity* sneaker = liveEntity(attached);
    if (sneaker == nullptr) {
        // Nobody left to reveal: the watcher goes quietly.
        nextGameThink = 0;
        remove();
        return;
    }
    if (checkHidden()) {
        nextGameThink = theWorld->gameClock + kCheckInterval;
        return;
    }
    nextGameThink = 0;
    // The handle is copied so that the steps below do not depend on this object's field once the
    // report has run, and the sneaker is looked up afresh afterwards.
    const EntityHandle revealed = attached;
    reportReasonKey(revealed, String("sneakRevealed"));
    if (Entity* s = liveEntity(revealed)) {
        if (BaseAI* brain = brainOf(*s)) brain->onRevealed();
    }
    remove();
}

// Answers false as soon as one observer notices, and also when there is no sneaker, no skill left,
// or a run without the perk for it. onTimer treats each of these as a reveal if the sneaker still
// lives.
bool Sneak::checkHidden() {
    Entity* s = liveEntity(attached);
    if (s == nullptr || theWorld == nullptr) return false;
    const Attributes& own = s->getAttributes();
    float skill = static_cast<float>(own.skills[Skills::Sneak]);
    if (skill <= 0.0f) return false;
    const float light = s->getLightLevel();
    if (light < 0.6f && own.perks[kPerkGhost] > 0) skill *= 1.2f;
    float posture = 1.0f;
    if (s->isCrouching()) {
        posture = 0.8f;
    } else if (s->isProne()) {
        posture = 0.6f;
    }
    const String action = s->getCurrentAction();
    if (action == "Run" && own.perks[kPerkSilentRunning] <= 0) return false;
    const float idle = isIdleAction(action) ? 1.5f : 1.0f;
    // Full light of 1 gives 1, and darkness of 0 gives a third, so the dark shortens the range but
    // does not bring it to zero.
    const float lightFactor = (light + 0.5f) * 2.0f / 3.0f;

    const EntityHandle sneaker = attached;
    NearbyEntityQuery query(sneaker, s->worldPosition(), kObserverRadius, 1, 3);
    // The loop works on its own copy of the list and finds the sneaker anew on each pass, because
    // noticing delivers an event that may change the World.
    const EntityHandleList candidates = query.results;
    for (EntityHandle observer : candidates) {
        Entity* again = liveEntity(sneaker);
        if (again == nullptr) return false;
        if (observerNotices(*again, observer, skill, lightFactor * idle * posture)) return false;
    }
    return true;
}

bool Sneak::observerNotices(Entity& s, EntityHandle handle, float skill, float modifiers) {
    Entity* o = liveEntity(handle);
    if (o == nullptr || o->isUnconscious()) return false;
    BaseAI* brain = brainOf(*o);
    if (brain != nullptr && brain->isSleeping()) return false;
    const EntityHandle sneaker = s.getHandle();

    if (o->testVisibility(sneaker, true, true) == 1) {
        const Attributes& theirs = o->getAttributes();
        // A higher sneaker skill shrinks the factor, and half the observer's own skill works
        // against it: 100 against 0 gives 80 / 200 = 0.4, while 60 against 40 gives 80 / 140,
        // about 0.57.
        const float distanceFactor = 80.0f / (skill - static_cast<float>(theirs.skills[Skills::Sneak]) * 0.5f + 100.0f);
        // An observer without a brain counts as facing the sneaker.
        const float facing = brain != nullptr ? facingFactor(*o, s.worldPosition()) : 1.0f;
        float perception = static_cast<float>(theirs.stats[Stats::Perception]);
        if (theirs.perks[kPerkKeenEyes] > 0) perception *= 1.25f;
        // The score is a distance. Perception 6, full facing, a factor of 0.4 and modifiers of 1
        // give 10 * 3 * 0.4 = 12, so the sneaker is noticed closer than 12 units.
        float score = (perception + 4.0f) * 3.0f * facing * distanceFactor * modifiers;
        if (theWorld->multiplayer != 0) score *= 2.0f;
        const float distance = effectiveDistance(s, *o);
        // A burrowed observer further away than 10 is done here, whatever its score, and the
        // combat test at the end is not reached.
        if (o->getCurrentAction() == "Burrowed" && distance > 10.0f) return false;
        if (distance < score) {
            // The observer heard it; the sneaker is what the event is about.
            GameEvent heard(String("hearCombat"), handle, sneaker, s.worldPosition(), 1.0f);
            deliverToBrainController(handle, heard);
            return true;
        }
    }
    // An alerted brain that already hunts the sneaker needs no sight of it.
    return brain != nullptr && brain->isInCombat() && brain->currentTarget == sneaker;
}
