/*
 * Fills, corrects and serialises the game rules record. setDefaults() and
 * applySinglePlayerOverrides() write fixed values, normalize() repairs what lies outside the
 * permitted values, and badFloatField() only reports. toBytes() and fromBytes() pass the record
 * through two small cursors, ByteWriter and ByteReader. The bytes carry no names or tags, so the
 * order and width of the calls are the format: a field added, moved or resized in one must change
 * the same way in the other.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/Options.h"

namespace {

// Keeps only a reference, so the buffer must outlive the writer, and the caller must keep the
// total written within the size of Bytes.
class ByteWriter {
public:
    explicit ByteWriter(GameSettings::Bytes& bytes) : bytes_(bytes) {}
    void u8(std::uint8_t v) { bytes_[at_++] = v; }
    void i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        // Low byte first on every machine: 500 is 0x1F4 and goes out as F4 01 00 00.
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void f32(float v) {
        std::uint32_t bits;
        // Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000, not the
        // integer 1.
        std::memcpy(&bits, &v, 4);
        i32(static_cast<std::int32_t>(bits));
    }

private:
    GameSettings::Bytes& bytes_;
    std::size_t at_ = 0;
};

class ByteReader {
public:
    explicit ByteReader(const GameSettings::Bytes& bytes) : bytes_(bytes) {}
    std::uint8_t u8() { return bytes_[at_++]; }
    // Any nonzero byte counts as true, though toBytes() writes only 0 or 1.
    bool flag() { return u8() != 0; }
    std::int32_t i32() {
        std::uint32_t u = 0;
        // Widened before the shift: a plain uint8_t would be promoted to signed int, where a top
        // byte of 128 or more shifted by 24 does not fit.
        for (int i = 0; i < 4; ++i) u |= std::uint32_t{u8()} << (8 * i);
        return static_cast<std::int32_t>(u);
    }
    float f32() {
        const auto bits = static_cast<std::uint32_t>(i32());
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

private:
    const GameSettings::Bytes& bytes_;
    std::size_t at_ = 0;
};

}  // namespace

// Leaves firstField as it is.
void GameSettings::setDefaults() {
    bandwidth = 4;
    difficulty = 1;
    opponentLevelOffset = 0;
    numTeams = 2;
    ctbSpeed = 1.0f;
    friendlyFire = 0.25f;
    turnBasedSingle = 0;
    turnBasedMulti = 0;
    allowTeamChanges = true;
    spectateAlliesOnly = false;
    turnTimeLimitOn = false;
    turnTimeLimit = 20;
    lineOfSightType = 0;
    maxSquadMembers = 6;
    gameTimeLimitOn = true;
    gameTimeLimit = 900.0f;
    timeOfDay = 0.0f;
    squadSelectTime = 120;
    violenceLevel = kViolenceLock ? 0 : 2;
    gamePoints = 500;
    allowXP = false;
    customChars = false;
    numGames = 1;
    respawning = 0;
    respawnDelay = 60;
    pointsLimit = 3;
    fastTurnBased = false;
}

// Three of these values lie outside what normalize() accepts. Calling it afterwards would turn the
// turn limit of -1 into 5, the game limit of -1 into 60 and the bandwidth of 1 into 4.
void GameSettings::applySinglePlayerOverrides() {
    bandwidth = 1;
    allowTeamChanges = false;
    ctbSpeed = 1.0f;
    friendlyFire = 0.25f;
    gameTimeLimit = -1.0f;
    turnTimeLimit = -1;
    lineOfSightType = 0;
    maxSquadMembers = 6;
    numTeams = 32;
}

// Ranges are pulled to the nearest limit, so a pointsLimit of 250 becomes 100. Fields with a fixed
// set of choices fall back to their default instead: a bandwidth of 6 becomes 4, not 8.
void GameSettings::normalize() {
    turnTimeLimit = std::clamp(turnTimeLimit, 5, 120);
    // Written so that a NaN also ends at the lower limit.
    gameTimeLimit = gameTimeLimit >= 60.0f ? std::min(gameTimeLimit, 1800.0f) : 60.0f;
    squadSelectTime = std::clamp(squadSelectTime, 60, 180);
    pointsLimit = std::clamp(pointsLimit, 1, 100);
    if (bandwidth != 2 && bandwidth != 4 && bandwidth != 8 && bandwidth != 16) bandwidth = 4;
    if (std::find(kGamePointsTable.begin(), kGamePointsTable.end(), gamePoints) == kGamePointsTable.end()) {
        gamePoints = 500;
    }
}

// Twenty four-byte values and eight single bytes make 88 bytes, packed without padding:
// turnTimeLimit, for instance, starts at offset 39.
GameSettings::Bytes GameSettings::toBytes() const {
    Bytes bytes{};
    ByteWriter out(bytes);
    out.i32(firstField);
    out.i32(bandwidth);
    out.i32(difficulty);
    out.i32(opponentLevelOffset);
    out.i32(numTeams);
    out.f32(ctbSpeed);
    out.f32(friendlyFire);
    out.i32(turnBasedSingle);
    out.i32(turnBasedMulti);
    out.u8(allowTeamChanges ? 1 : 0);
    out.u8(spectateAlliesOnly ? 1 : 0);
    out.u8(turnTimeLimitOn ? 1 : 0);
    out.i32(turnTimeLimit);
    out.i32(lineOfSightType);
    out.i32(maxSquadMembers);
    out.u8(gameTimeLimitOn ? 1 : 0);
    out.f32(gameTimeLimit);
    out.f32(timeOfDay);
    out.i32(squadSelectTime);
    out.i32(violenceLevel);
    out.i32(gamePoints);
    out.u8(allowXP ? 1 : 0);
    out.u8(customChars ? 1 : 0);
    out.i32(numGames);
    out.u8(respawning);
    out.i32(respawnDelay);
    out.i32(pointsLimit);
    out.u8(fastTurnBased ? 1 : 0);
    return bytes;
}

// Takes the values as they stand, in the order toBytes() wrote them; ranges are the business of
// badFloatField() and normalize().
GameSettings GameSettings::fromBytes(const Bytes& bytes) {
    ByteReader in(bytes);
    GameSettings s;
    s.firstField = in.i32();
    s.bandwidth = in.i32();
    s.difficulty = in.i32();
    s.opponentLevelOffset = in.i32();
    s.numTeams = in.i32();
    s.ctbSpeed = in.f32();
    s.friendlyFire = in.f32();
    s.turnBasedSingle = in.i32();
    s.turnBasedMulti = in.i32();
    s.allowTeamChanges = in.flag();
    s.spectateAlliesOnly = in.flag();
    s.turnTimeLimitOn = in.flag();
    s.turnTimeLimit = in.i32();
    s.lineOfSightType = in.i32();
    s.maxSquadMembers = in.i32();
    s.gameTimeLimitOn = in.flag();
    s.gameTimeLimit = in.f32();
    s.timeOfDay = in.f32();
    s.squadSelectTime = in.i32();
    s.violenceLevel = in.i32();
    s.gamePoints = in.i32();
    s.allowXP = in.flag();
    s.customChars = in.flag();
    s.numGames = in.i32();
    s.respawning = in.u8();
    s.respawnDelay = in.i32();
    s.pointsLimit = in.i32();
    s.fastTurnBased = in.flag();
    return s;
}

// Returns the name of the first float out of range, or null when all four pass; the record is not
// changed. Limits are inclusive, and a NaN or infinity fails.
const char* GameSettings::badFloatField() const {
    const auto within = [](float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; };
    // A negative hour asks for a random one.
    if (!within(timeOfDay, -24.0f, 24.0f)) return "timeOfDay";
    if (!within(ctbSpeed, 0.0f, 1000.0f)) return "ctbSpeed";
    if (!within(friendlyFire, 0.0f, 1000.0f)) return "friendlyFire";
    // -1: no limit.
    if (!within(gameTimeLimit, -1.0f, 1.0e6f)) return "gameTimeLimit";
    return nullptr;
}
