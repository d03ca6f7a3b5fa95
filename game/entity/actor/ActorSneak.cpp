// Sneaking: the marker entity that shows the actor sneaks, and the check
// whether an action gives a sneaking actor away to those around it.

#include <cmath>

#include "engine/math/DetMath.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/unusable/Sneak.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

using actorinternal::kPerkSilentRunning;
// Index into Attributes::perks. The bonus from this perk counts only while the light level is
// below 0.6.
constexpr int kPerkGhost = 32;
constexpr int kPerkKeenEyes = 93;
constexpr float kObserverRadius = 60.0f;

// Code 0 lets the action pass and code 1 means it fails. noticed() and cannotSneak() both use 1,
// so a caller can tell them apart only by the reason key.
ActionResult sneakResult(std::int32_t code, const char* key) {
    ActionResult result;
    result.code = code;
    result.reason = String(key);
    return result;
}

ActionResult silent() { return sneakResult(0, ""); }
ActionResult noticed() { return sneakResult(1, "failedSneak"); }
ActionResult cannotSneak() { return sneakResult(1, "cannotSneak"); }

/// An angle of atan2 brought into 0..2π.
double fullTurn(double angle) { return angle < 0.0 ? angle + 2.0 * detmath::kPi : angle; }

// "Hand2Hand" is also what activeHandItemType() gives for an empty hand, so bare fists count as
// unarmed here.
bool isUnarmedKind(const String& type) { return type == "Hand2Hand" || type == "Thrown" || type == "Melee"; }

}  // namespace

// A link index of 0 means no marker. The handle may outlast its marker, because setSneaking(false)
// does not reset it, so the marker itself is tested as well.
bool Actor::sneakLinkLive() {
    if (sneakLink.index == 0 || theWorld == nullptr) return false;
    Entity* marker = sneakLink.peek();
    return marker != nullptr && marker != theWorld->getNullEntity() && !marker->deleted;
}

void Actor::setSneaking(bool on) {
    if (on == sneakLinkLive()) return;
    if (on) {
        Sneak* marker = Sneak::createRegistered();
        sneakLink = EntityHandle::of(marker);
        if (marker != nullptr) {
            marker->setTargetHandle(ownHandle);
            // The watcher's first check is due a moment after it starts.
            marker->start();
        }
        return;
    }
    // The renderer keeps the sneaking style and fades the actor back in, clearing the bit.
    renderFlags = static_cast<std::uint8_t>(renderFlags | 1u);
    // The early return above leaves this line reachable only when sneakLinkLive() was true, so
    // peek() cannot be null here.
    sneakLink.peek()->remove();
}

String Actor::activeHandItemType() {
    Entity* item = getHandItem(activeHand).resolve();
    // An empty hand fights with the actor's natural weapon.
    if (item == nullptr || item == theWorld->getNullEntity()) return String("Hand2Hand");
    return item->itemType;
}

// Settles what the command alone can decide first, then measures each nearby observer's noticing
// range against its distance. The first observer to notice ends the check.
ActionResult Actor::checkSneakAction(const NetCommand& command) {
    const Attributes& own = getAttributes();
    float skill = static_cast<float>(own.skills[Skills::Sneak]);
    if (skill <= 0.0f) return cannotSneak();
    const float light = getLightLevel();
    if (light < 0.6f && own.perks[kPerkGhost] > 0) skill *= 1.2f;

    if (command.opcode == NetCommand::GoProne) return silent();
    // Crouching from prone is not silent by itself. It goes on to the observer check.
    if (command.opcode == NetCommand::Crouch && !isProne()) return silent();

    const float postureFactor = isStanding() ? 1.0f : (isCrouching() ? 0.8f : 0.6f);
    float actionFactor = 1.0f;
    switch (command.opcode) {
        case NetCommand::MoveTo:
            // A move is decided without looking at observers: with flag 0 set and no silent
            // running perk it fails even if nobody is near.
            if (!command.flag(0) || own.perks[kPerkSilentRunning] > 0) return silent();
            return noticed();
        case NetCommand::Attack:
        case NetCommand::AttackPosition:
            if (!isUnarmedKind(activeHandItemType())) return noticed();
            actionFactor = 2.0f;
            break;
        case NetCommand::UseEntity:
        case NetCommand::DropItem:
            actionFactor = 1.2f;
            break;
        case NetCommand::UseItemOn:
        case NetCommand::UseSkillOn:
            actionFactor =
                static_cast<std::int64_t>(command.value()) == Skills::findIndex(String("sneak")) ? 1.0f : 1.33f;
            break;
        case NetCommand::EquipItem:
        case NetCommand::UnequipItem:
        case NetCommand::Reload:
            actionFactor = 1.1f;
            break;
        default:
            break;
    }
    // Maps light 0 to about 0.33, 0.5 to about 0.67 and 1 to 1.0, so darkness shortens the range
    // but does not remove it.
    const double lightFactor = (static_cast<double>(light) + 0.5) * 2.0 / 3.0;
    const bool multiplayerGame = theWorld->multiplayer != 0;

    NearbyEntityQuery query(ownHandle, worldPosition(), kObserverRadius, 1, 3);
    std::int32_t closeHostiles = 0;
    for (EntityHandle handle : query.results) {
        Entity* observer = handle.resolve();
        if (observer == theWorld->getNullEntity() || observer->isUnconscious()) continue;
        if (auto* watcher = dynamic_cast<Actor*>(observer); watcher != nullptr && watcher->isHoldingStill()) continue;
        Entity* brain = liveAttachedBrain(observer);

        const std::int32_t seen = observer->testVisibility(ownHandle, true, true);
        if (seen != 0) {
            const Attributes& theirs = observer->getAttributes();
            // The actor's skill shortens the range and half the observer's own sneak skill
            // lengthens it: skill 100 against 50 gives 80 / 175, about 0.46.
            const float skillFactor =
                80.0f / (skill - 0.5f * static_cast<float>(theirs.skills[Skills::Sneak]) + 100.0f);
            const float closeness = seen == 2 ? 0.75f : 1.0f;
            const Vector3 towards = (worldPosition() - observer->worldPosition()).normalised();
            const float pull =
                static_cast<float>((farCorner.x - position.x) + (farCorner.z - position.z)) * 0.25f * 0.25f;
            // Measured from a point shifted from the actor towards the observer by a sixteenth of
            // its summed x and z extents, so a bulky actor counts as nearer.
            const float distance = (worldPosition() - towards * pull - observer->worldPosition()).length();
            // Skips the target check at the end of the loop too, not just the range test.
            if (observer->isBurrowed() && distance > 10.0f) continue;
            float facing = 1.0f;
            if (brain != nullptr) {
                const Vector3 forward = observer->orientation.row(2);
                const double heading = fullTurn(detmath::atan2(forward.x, forward.z));
                const Vector3 d = worldPosition() - observer->worldPosition();
                const double bearing = fullTurn(detmath::atan2(d.x, d.z));
                double angle = std::fabs(heading - bearing);
                // Takes the shorter way round: heading 350° and bearing 10° differ by 340°, which
                // becomes 20°.
                if (angle > detmath::kPi) angle = 2.0 * detmath::kPi - angle;
                const double degrees = angle * 57.29578;
                // Full sight up to 60° off the heading, then a linear fall: 0.5 at 120° and 0
                // straight behind.
                if (degrees > 60.0) facing = static_cast<float>(1.0 - (degrees - 60.0) * (1.0 / 120.0));
            }
            float perception = static_cast<float>(theirs.stats[Stats::Perception]);
            if (theirs.perks[kPerkKeenEyes] > 0) perception *= 1.25f;
            // With perception 6, crouching, light 0.5, skill factor 0.4 and the other factors at
            // 1, the range is 0.8 * 0.67 * 0.4 * 30, about 6.4.
            const double range = postureFactor * actionFactor * lightFactor * skillFactor * closeness * facing *
                                 ((perception + 4.0f) * 3.0f);
            // A hostile within four times the range has not noticed the actor but still blocks
            // sneaking, unless another observer turns the result into noticed().
            if (isHostileTo(handle) && 4.0 * range > distance) ++closeHostiles;
            if ((multiplayerGame ? 2.0 * range : range) > distance) return noticed();
        }
        // The brain's own target; its current-target operations name its controller.
        auto* ai = dynamic_cast<BaseAI*>(brain);
        // Stands outside the visibility branch, so a brain already targeting this actor notices it
        // even when the observer sees nothing.
        if (ai != nullptr && ai->currentTarget == ownHandle) return noticed();
    }
    return closeHostiles > 0 ? cannotSneak() : sneakResult(0, "sneak");
}

Entity* Actor::liveAttachedBrain(Entity* entity) {
    if (entity->attached.index == 0) return nullptr;
    Entity* brain = entity->attached.peek();
    if (brain == nullptr || brain == theWorld->getNullEntity() || brain->deleted || !brain->isBaseAI()) return nullptr;
    return brain;
}
