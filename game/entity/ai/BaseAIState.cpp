// The brain's decision state in a saved game: the leading demeanour and the
// ranking, the attack's goal and flags and the recent move orders. Without
// them a game saved mid-fight would go on differently from one never saved.

#include <algorithm>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/BinaryTransfer.h"

namespace {

using aibinary::readVector;
using aibinary::writeVector;

// These bit values are part of the save format: writeDecisionState packs the four flags into one
// byte and readDecisionState tests the same bits. With mayRelocate and hasActed set, the byte is
// 0x01 | 0x08 = 0x09.
constexpr std::uint8_t kMayRelocate = 0x01;
constexpr std::uint8_t kNeedsNewPosition = 0x02;
constexpr std::uint8_t kInvestigating = 0x04;
constexpr std::uint8_t kHasActed = 0x08;

/// Bytes of one stored move record.
constexpr std::uint32_t kMoveBytes = 28;

}  // namespace

void BaseAI::writeDecisionState(BOStream& out) {
    out.writeString(currentDemeanour);
    // The length goes ahead of the indices because the reader has to check it before it makes room
    // for them.
    out.writeUInt(static_cast<std::uint32_t>(rankedDemeanours.size()));
    for (std::size_t i : rankedDemeanours) out.writeUInt(static_cast<std::uint32_t>(i));
    writeVector(out, demeanourGoal);
    std::uint8_t flags = 0;
    if (mayRelocate) flags |= kMayRelocate;
    if (needsNewPosition) flags |= kNeedsNewPosition;
    if (investigating) flags |= kInvestigating;
    if (hasActed) flags |= kHasActed;
    out.writeByte(flags);
    out.writeInt(tacticIndex);
    out.writeInt(repeatedMoves);
    out.writeInt(stillCount);
    out.writeFloat(lastActionPoints);
    out.writeFloat(wanderTime);
    out.writeFloat(lastWeaponCheck);
    out.writeUShort(secondaryTarget.index);
    out.writeUShort(secondaryTarget.serial);
    // The idle-speech timer: the brain's other forms do not carry the entity's timer.
    out.writeInt64(nextGameThink);
    // When the list is longer than kMaxStoredMoves the oldest records are dropped: the loop starts
    // at size minus moves and runs to the end. The order stays oldest first, which orderMove
    // relies on when it erases from the front.
    const std::size_t moves = std::min<std::size_t>(recentMoves.size(), kMaxStoredMoves);
    out.writeUInt(static_cast<std::uint32_t>(moves));
    for (std::size_t i = recentMoves.size() - moves; i < recentMoves.size(); ++i) {
        writeVector(out, recentMoves[i].from);
        writeVector(out, recentMoves[i].to);
        out.writeFloat(recentMoves[i].firstMove);
    }
}

// The reads follow writeDecisionState field by field, and the results wait in locals. The brain's
// own members are assigned only after the last failure check, so a short or damaged stream returns
// false with the old state intact.
bool BaseAI::readDecisionState(BIStream& in) {
    String leading;
    in.readString(leading);
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, 4, kMaxStoredDesires)) {
        in.setState(Stream::kFail);
        return false;
    }
    std::vector<std::size_t> ranked(count);
    for (std::size_t& i : ranked) {
        std::uint32_t v = 0;
        in.readUInt(v);
        i = v;
    }
    const Vector3 goal = readVector(in);
    std::uint8_t flags = 0;
    in.readByte(flags);
    std::int32_t tactic = 0;
    std::int32_t repeats = 0;
    std::int32_t still = 0;
    float points = 0.0f;
    float wander = 0.0f;
    float weaponCheck = 0.0f;
    EntityHandle second;
    in.readInt(tactic);
    in.readInt(repeats);
    in.readInt(still);
    in.readFloat(points);
    in.readFloat(wander);
    in.readFloat(weaponCheck);
    in.readUShort(second.index);
    in.readUShort(second.serial);
    std::int64_t timer = 0;
    in.readInt64(timer);
    std::uint32_t moves = 0;
    in.readUInt(moves);
    // The count is limited before the vector is made, so a damaged number cannot ask for a huge
    // allocation.
    if (in.failed() || moves > kMaxStoredMoves || !streamlimits::countFits(in, moves, kMoveBytes, kMaxStoredMoves)) {
        in.setState(Stream::kFail);
        return false;
    }
    std::vector<MoveRecord> records(moves);
    for (MoveRecord& r : records) {
        r.from = readVector(in);
        r.to = readVector(in);
        in.readFloat(r.firstMove);
    }
    if (in.failed()) return false;
    // A ranking must name every line of the table once; any other is not ours.
    std::vector<std::size_t> sorted = ranked;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, a ranking of n lines must read 0 to n-1: {2, 0, 1} becomes {0, 1, 2} and passes,
    // while {0, 0, 2} fails at position 1. A ranking that fails is dropped and the present one
    // kept, but the rest of the state is still taken.
    bool permutation = sorted.size() == demeanours.size();
    for (std::size_t i = 0; permutation && i < sorted.size(); ++i) permutation = sorted[i] == i;
    if (permutation) rankedDemeanours = ranked;
    currentDemeanour = leading;
    demeanourGoal = goal;
    mayRelocate = (flags & kMayRelocate) != 0;
    needsNewPosition = (flags & kNeedsNewPosition) != 0;
    investigating = (flags & kInvestigating) != 0;
    hasActed = (flags & kHasActed) != 0;
    // A stored tactic outside 0 to 3 leaves the present index.
    if (tactic >= 0 && tactic <= 3) tacticIndex = tactic;
    repeatedMoves = repeats;
    stillCount = still;
    lastActionPoints = points;
    wanderTime = wander;
    lastWeaponCheck = weaponCheck;
    secondaryTarget = second;
    nextGameThink = timer;
    recentMoves = std::move(records);
    return true;
}
