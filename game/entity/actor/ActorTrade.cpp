// Barter prices: money counts at face value; goods at their base value,
// scaled by the two sides' barter scores, the quartermaster role and the
// trader perk, and for a computer trader by how much of the kind it holds.
#include <algorithm>
#include <cstdlib>

#include "engine/math/Saturate.h"
#include "game/core/Tables.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

constexpr std::int32_t kTraderPerk = 15;
/// Score differences beyond this count as this.
constexpr std::int64_t kFullSpread = 300;
constexpr std::int32_t kReputationPerPoint = 20;

using actorinternal::entityOrNull;

bool isHumanControlled(Entity& entity) {
    const Player* player = ::playerOf(&entity);
    return player != nullptr && player->isHuman();
}

bool isComputerControlled(Entity& entity) {
    const Player* player = ::playerOf(&entity);
    return player != nullptr && player->isComputer();
}

/// The human leader of a single-player game, whose reputation sways the prices.
std::int32_t leaderReputation() {
    if (theWorld == nullptr || theWorld->multiplayer != 0 || theWorld->players.size() < 2) return 0;
    Player& second = theWorld->players[1];
    if (!second.isHuman()) return 0;
    Entity* leader = liveEntity(firstLivingMember(second));
    return leader != nullptr ? leader->getReputation() : 0;
}

std::int32_t barterSkill(Entity& entity) { return entity.getAttributes().skills[Skills::Barter]; }

/// The stock curve: x units against a saturation point u.
float saturated(std::int64_t x, std::int64_t u) { return static_cast<float>(x * u) / static_cast<float>(x + u); }

}  // namespace

std::int32_t Actor::getBarterValue(EntityHandle otherHandle, EntityHandle itemHandle) {
    Entity* other = entityOrNull(otherHandle);
    Entity* item = entityOrNull(itemHandle);
    if (other == nullptr || item == nullptr) return 0;

    const bool inScrip =
        (isComputerControlled(*this) && bartersInScrip()) || (isComputerControlled(*other) && other->bartersInScrip());
    const std::int32_t base = item->getValueBase();
    float unit = static_cast<float>(inScrip ? Tables::valueToScripCurrency(base) : Tables::valueToBarterCurrency(base));
    const std::int32_t count = item->getCount();
    if (item->isScrip() || item->isPullTabs()) {
        return saturateFloatToInt32(static_cast<float>(count) * unit);
    }

    const bool human = isHumanControlled(*this);
    const std::int32_t sway = leaderReputation() / kReputationPerPoint;
    std::int64_t scoreA = barterSkill(*this);
    std::int64_t scoreB = barterSkill(*other);
    (human ? scoreA : scoreB) += sway;
    const std::int64_t diff = std::clamp(scoreB - scoreA, -kFullSpread, kFullSpread);

    const bool quarterMaster = isQuarterMaster() || other->isQuarterMaster();
    const float spread = quarterMaster ? 2.0f : 1.6f;
    const float share = quarterMaster ? 0.2f : 0.5f;
    const float t = std::clamp(static_cast<float>(std::llabs(diff)) * (1.0f / 300.0f), 0.0f, 1.0f);
    const float j = 1.0f + (spread - 1.0f) * t;
    const float factor = diff > 0 ? j : 1.0f / j;

    if (human) {
        if (sheet.current.perks[kTraderPerk] > 0) unit *= 0.75f;
        if (other->isQuarterMaster()) unit *= 0.75f;
        return saturateFloatToInt32(static_cast<float>(count) * factor * unit);
    }

    // A computer trader's stock saturates: beyond u units each more is worth less.
    const std::int64_t owned = countMatching(itemHandle);
    const std::int64_t n = count;
    std::int64_t u = item->isAmmo() ? 1000 : 3;
    if (isQuarterMaster()) u *= 5;
    float worth = 0.0f;
    if (n + owned <= u) {
        worth = static_cast<float>(n);
    } else {
        worth = static_cast<float>(std::max<std::int64_t>(u - owned, 0)) + saturated(n + owned - u, u) -
                saturated(std::max<std::int64_t>(owned - u, 0), u);
    }
    return saturateFloatToInt32(worth * unit * share * factor + 0.5f);
}

std::int32_t Actor::getSellValue(EntityHandle otherHandle, EntityHandle itemHandle) {
    Entity* other = entityOrNull(otherHandle);
    return other != nullptr ? other->getBarterValue(getHandle(), itemHandle) : 0;
}
