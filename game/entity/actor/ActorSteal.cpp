// Taking an item from another character's inventory, or slipping one into
// it, against the victim's watchfulness; a failed attempt is noticed.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/GameEvent.h"
#include "game/entity/combat/Reason.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

namespace {

constexpr int kSleightPerk = 31;
constexpr int kTalkOutPerk = 99;
/// The experience a successful steal or plant earns the thief.
constexpr std::int32_t kStealReward = 15;

Player* playerAt(std::int32_t index) {
    if (theWorld == nullptr || index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size()) return nullptr;
    return &theWorld->players[static_cast<std::size_t>(index)];
}

ActionResult failure(std::int32_t code, const char* reason) {
    ActionResult result;
    result.code = code;
    result.reason = String(reason);
    return result;
}

/// True when where the victim looks is 90 degrees or more from the way from the thief to
/// it, so the victim faces the thief: a cosine of 0 or less, with no acos to differ
/// between machines. No direction (a zero length) faces nobody.
bool victimFacesThief(const Vector3& facing, const Vector3& thief, const Vector3& victim) {
    const Vector3 way = (victim - thief).normalised();
    const double lengths = static_cast<double>(facing.length()) * static_cast<double>(way.length());
    if (lengths == 0.0) return false;
    return static_cast<double>(facing.dot(way)) <= 0.0;
}

}  // namespace

std::int32_t Actor::stealDifficulty(Actor& victim, EntityHandle item) {
    const Attributes& watcher = victim.getAttributes();
    const std::int32_t base = static_cast<std::int32_t>(static_cast<double>(watcher.stats[Stats::Perception]) * 0.1 *
                                                        static_cast<double>(watcher.skills[Skills::Steal]));
    std::int32_t difficulty = base;
    if (sheet.current.perks[kSleightPerk] <= 0) {
        Entity* thing = liveEntity(item);
        const float weight = thing != nullptr ? thing->getWeight() : 0.0f;
        difficulty = static_cast<std::int32_t>(2.0 * static_cast<double>(weight) + static_cast<double>(base));
        if (victimFacesThief(victim.orientation.row(2), worldPosition(), victim.worldPosition())) difficulty += 25;
    }
    if (isSneaking()) difficulty -= 25;
    if (victim.isHoldingStill() || victim.isUnconscious()) {
        difficulty -= 100;
    } else if (victim.isKnockedDown()) {
        difficulty -= 20;
    }
    return difficulty;
}

ActionResult Actor::steal(EntityHandle target, EntityHandle item, std::int32_t count, bool plant) {
    if (!isAlive() || isClimbing()) return failure(32, "cannotDoThat");
    auto* victim = dynamic_cast<Actor*>(liveEntity(target));
    if (victim == nullptr || victim == this) return failure(32, "cannotDoThat");

    const std::int32_t difficulty = stealDifficulty(*victim, item);
    // Drawn on every path, so every machine of a networked game stays in step.
    const std::int32_t margin = rollAgainst(sheet.current.skills[Skills::Steal], difficulty);
    if (playerIndex == victim->playerIndex || margin >= 0) {
        Actor& source = plant ? *this : *victim;
        Actor& destination = plant ? *victim : *this;
        EntityHandle moved;
        ActionResult result = source.removeAny(item, moved, count);
        // A refusal earns nothing, or repeating the command would farm experience.
        if (result.code != 0) return result;
        Entity* part = liveEntity(moved);
        const std::int32_t movedCount = part != nullptr ? part->getCount() : count;
        EntityHandle added;
        result = destination.addToInventory(moved, added, movedCount, false);
        if (result.code != 0) {
            EntityHandle back;
            source.addToInventory(moved, back, movedCount, true);
            return result;
        }
        // A done transfer reports nothing (code 0, no reason), so a reward
        // carried in the result would never be granted: the thief gets it
        // here, as the report would give it to a player's character.
        if (Player* own = playerAt(playerIndex); own != nullptr && own->isHuman()) gainExperience(kStealReward);
        return result;
    }
    return caughtStealing(*victim);
}

ActionResult Actor::caughtStealing(Actor& victim) {
    const EntityHandle victimHandle = victim.getHandle();
    if (theWorld->handler != nullptr) theWorld->handler->closeGameWindows(playerAt(playerIndex));
    if (sneakLinkLive()) {
        setSneaking(false);
        reportCondition(String("sneakRevealed"));
    }
    // The draw is made only for a thief who holds the perk.
    const bool talkedOut = sheet.current.perks[kTalkOutPerk] > 0 && rollStat(String("charisma"), 0);
    if (!talkedOut) {
        GameEvent event(String("caughtThief"), victimHandle, ownHandle, worldPosition(), 1.0f);
        deliverToBrainController(victimHandle, event);
        Actor* stillThere = dynamic_cast<Actor*>(liveEntity(victimHandle));
        Player* thiefPlayer = playerAt(playerIndex);
        Player* victimPlayer = stillThere != nullptr ? playerAt(stillThere->playerIndex) : nullptr;
        if (thiefPlayer != nullptr && victimPlayer != nullptr && !stillThere->isAlwaysFriend() &&
            thiefPlayer->isHuman() && victimPlayer->isComputer()) {
            theWorld->worsenRelation(playerIndex, stillThere->playerIndex, 5);
        }
    }
    setAction(String("Magic"), String());
    return failure(1, "stealCaught");
}
