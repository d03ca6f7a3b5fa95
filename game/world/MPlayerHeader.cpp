/*
 * Stores the multiplayer header and the minimap objective marks as tagged, versioned records.
 * Writing emits the newest layout; reading checks the tag, then takes the later fields only as far
 * as the stored version reaches, leaving defaults in the rest. Nothing in a record names its
 * fields, so the order in each write must match its read. The free functions turn a game type
 * number into text keys and texts.
 */
#include "game/world/MPlayerHeader.h"

#include <algorithm>

#include "common/Language.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/world/VariableSet.h"

namespace {

constexpr const char* kWorldUtilsSource = "game/world/world-utils";

// Appends to out, so read() must have cleared the list first. The count is tested before an entry
// is read, and a refused count also marks the stream failed; a failure midway leaves the entries
// already read in the list.
bool readIntList(BIStream& in, std::vector<std::int32_t>& out) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, 4, MPlayerHeader::kMaxListCount)) {
        in.setState(Stream::kFail);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t value = 0;
        in.readInt(value);
        if (in.failed()) return false;
        out.push_back(value);
    }
    return true;
}

void writeIntList(BOStream& out, const std::vector<std::int32_t>& list) {
    out.writeUInt(static_cast<std::uint32_t>(list.size()));
    for (std::int32_t v : list) out.writeInt(v);
}

}  // namespace

void MPlayerHeader::clear() {
    valid = 0;
    name = String();
    gameType = Normal;
    teamNames.clear();
    teamNumbers.clear();
    playerNames.clear();
    playerIndices.clear();
    playerTeams.clear();
    playerColours.clear();
    mapNameKey = mapAuthorKey = mapDescriptionKey = String();
    maxPlayers = 2;
    speechFilePath = String();
    teamsOnly = 0;
    allowChooseSquad = 1;
    pointsLimitOn = 1;
    minimapImage = Ref<ImageZAR>();
}

bool MPlayerHeader::read(BIStream& in) {
    clear();
    StreamHeader header;
    header.read(in);
    // A wrong tag leaves the defaults from clear() in place, with just the stream header consumed.
    if (header.tag != "<mph>") {
        reportWarning(kWorldUtilsSource, 300, "invalid mplayer Header");
        return false;
    }
    const std::int32_t version = header.version;
    if (!readStringList(in, teamNames, kMaxListCount) || !readIntList(in, teamNumbers) ||
        !readStringList(in, playerNames, kMaxListCount) || !readIntList(in, playerIndices) ||
        !readIntList(in, playerTeams) || !readIntList(in, playerColours)) {
        return false;
    }
    // A version 3 record, for example, supplies gameType and maxPlayers, while the speech path,
    // map keys, picture and the three flags keep what clear() gave them. The tests go in ascending
    // order because the fields are stored that way.
    if (version >= 2) in.readInt(gameType);
    if (version >= 3) in.readInt(maxPlayers);
    if (version >= 4) in.readString(speechFilePath);
    if (version >= 5) in.readString(mapNameKey).readString(mapAuthorKey).readString(mapDescriptionKey);
    if (version >= 6) {
        std::uint8_t hasImage = 0;
        in.readByte(hasImage);
        if (hasImage == 1 && !in.failed()) {
            Ref<ImageZAR> image = makeRef<ImageZAR>();
            image->read(in);
            // Assigned only after a full read, so a broken picture leaves the reference null, and
            // the failed stream then ends the method with valid still 0.
            if (!in.failed()) minimapImage = image;
        } else {
            minimapImage = Ref<ImageZAR>();
        }
    }
    if (version >= 7) in.readByte(teamsOnly).readByte(allowChooseSquad);
    if (version >= 8) in.readByte(pointsLimitOn);
    if (in.failed()) return false;
    valid = 1;
    return true;
}

bool MPlayerHeader::write(BOStream& out) const {
    // The name field is not stored, so a header read back has an empty one.
    StreamHeader(String("<mph>"), kVersion).write(out);
    writeStringList(out, teamNames);
    writeIntList(out, teamNumbers);
    writeStringList(out, playerNames);
    writeIntList(out, playerIndices);
    writeIntList(out, playerTeams);
    writeIntList(out, playerColours);
    out.writeInt(gameType).writeInt(maxPlayers).writeString(speechFilePath);
    out.writeString(mapNameKey).writeString(mapAuthorKey).writeString(mapDescriptionKey);
    out.writeByte(minimapImage ? 1 : 0);
    if (minimapImage) minimapImage->write(out);
    out.writeByte(teamsOnly).writeByte(allowChooseSquad).writeByte(pointsLimitOn);
    return !out.failed();
}

bool MPlayerHeader::isTeamGame() const {
    if (gameType == Assault || gameType == CaptureTheFlag) return true;
    return teamsOnly != 0;
}

bool MPlayerHeader::hasPointsLimit() const {
    if (gameType == Assault) return false;
    if (gameType != Normal) return true;
    return pointsLimitOn != 0;
}

String gameTypeKey(std::int32_t gameType) {
    static const char* const kKeys[] = {"mm_normal", "mm_skirmish", "mm_assault", "mm_ctf", "mm_scavengerHunt"};
    // The clamp keeps the index inside the five keys: -1 gives mm_normal and 9 gives
    // mm_scavengerHunt.
    return String(kKeys[std::clamp(gameType, 0, 4)]);
}

String gameTypeName(std::int32_t gameType) {
    String key("name_");
    key += gameTypeKey(gameType);
    return Language::gameTexts.Find(key);
}

String gameTypeDescription(std::int32_t gameType) {
    String key("desc_");
    key += gameTypeKey(gameType);
    return Language::gameTexts.Find(key);
}

bool MinimapObjective::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != "<mnob>") {
        reportWarning(kWorldUtilsSource, 360, "invalid minimap objective");
        return false;
    }
    in.readInt(x).readInt(y).readString(titleKey).readInt(size).readInt(colour);
    // Reset here because a version 1 mark stores no number and the object may still hold one from
    // earlier use.
    number = 0;
    if (header.version >= 2) in.readInt(number);
    return !in.failed();
}

bool MinimapObjective::write(BOStream& out) const {
    StreamHeader(String("<mnob>"), kVersion).write(out);
    out.writeInt(x).writeInt(y).writeString(titleKey).writeInt(size).writeInt(colour).writeInt(number);
    return !out.failed();
}
