#pragma once
// The gamble's arithmetic: the player's share of the stakes, the chance to
// win, whether the trader plays at all and how its grudge moves.

#include <algorithm>
#include <cstdint>

struct GambleOdds {
    /// The player's share of the stakes in per cent, truncated.
    std::int32_t share = 0;
    /// The player wins when a roll of 0..99 comes out below this.
    std::int32_t chance = 0;
    std::int32_t willing = 0;
    bool refused = false;
    /// The refusal text's number: 0 for a flat no, else 1..6 by the grudge.
    std::int32_t refusalNumber = 0;
};

struct GambleParties {
    std::int32_t playerStake = 0;
    std::int32_t traderStake = 0;
    std::int32_t playerGambling = 0;
    std::int32_t traderGambling = 0;
    std::int32_t playerLuck = 0;
    std::int32_t traderLuck = 0;
    std::int32_t playerCharisma = 0;
    /// The trader's grudge against gamblers.
    std::int32_t hate = 0;
};

/// Both stakes worth nothing leave no share to work out: the caller plays no game then.
inline GambleOdds gambleOdds(const GambleParties& parties) {
    GambleOdds odds;
    const std::int64_t pot = std::int64_t{parties.playerStake} + parties.traderStake;
    if (pot <= 0) return odds;
    const float share = static_cast<float>(parties.playerStake) / static_cast<float>(pot);
    odds.share = static_cast<std::int32_t>(share * 100.0f);
    // A skill drained to -100 or below (a penalty, a damaged file) counts as no skill at all:
    // the ratio stays finite and the chance a number a roll can be compared with.
    const float ratio = static_cast<float>(std::max(std::int64_t{parties.playerGambling} + 100, std::int64_t{0})) /
                        static_cast<float>(std::max(std::int64_t{parties.traderGambling} + 100, std::int64_t{1}));
    const float chance = static_cast<float>(odds.share) * ratio +
                         static_cast<float>(std::int64_t{parties.playerLuck} - parties.traderLuck);
    odds.chance = static_cast<std::int32_t>(std::clamp(chance, -1000.0f, 1000.0f));
    odds.willing = 4 * parties.playerCharisma - parties.hate + 45 - odds.share;
    odds.refused = odds.willing < 0 || odds.share > 90;
    if (odds.refused && odds.willing >= -30 && odds.share <= 90)
        odds.refusalNumber = std::clamp(parties.hate / 10 + 1, 1, 6);
    return odds;
}

/// A win costs the trader's patience by how little the player risked; a
/// loss of a stake over 100 softens it.
inline std::int32_t hateAfterGamble(std::int32_t hate, std::int32_t share, bool won, std::int32_t playerStake) {
    if (won) return hate + (100 - share) / 15;
    if (share > 0 && playerStake > 100) return hate - 2;
    return hate;
}
