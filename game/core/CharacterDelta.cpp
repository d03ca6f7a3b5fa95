/*
 * Packs, merges and stores the list of change words that describes a character. A word has room
 * for only 16 bits of value, so texts, colours and stats live in one field per kind, and the
 * stored form puts that field right after its word. write() first shortens the list with
 * compact(), and read() walks the words in the same order, using each kind to decide which payload
 * follows. Both switches must therefore agree on every kind: a payload missing from one would
 * shift all the words after it.
 */
#include "game/core/CharacterDelta.h"

#include <algorithm>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"

namespace {

constexpr std::int32_t kVersion = 1;

// Must name the same kinds as the payload cases in write() and read(). compact() relies on it to
// drop repeats, which is right only for kinds whose data sits in a field of the delta.
bool isPayloadKind(std::uint32_t kind) {
    return kind == ChangeRace || kind == ChangeName || kind == ChangeDisplayName || kind == ChangeHairColour ||
           kind == ChangeSkinColour || kind == ChangeTeamColour || kind == ChangeStats;
}

void writeColour(BOStream& out, const TintEntry& colour) {
    out.writeFloat(colour.color.r);
    out.writeFloat(colour.color.g);
    out.writeFloat(colour.color.b);
    out.writeFloat(colour.levelA);
    out.writeFloat(colour.levelS);
}

void readColour(BIStream& in, TintEntry& colour) {
    // Reads into a temporary, so a stream that ends after two of the five floats leaves the old
    // colour whole instead of half replaced.
    TintEntry read;
    in.readFloat(read.color.r);
    in.readFloat(read.color.g);
    in.readFloat(read.color.b);
    in.readFloat(read.levelA);
    in.readFloat(read.levelS);
    if (!in.failed()) colour = read;
}

/// A payload text; one longer than any name can be is damage.
void readText(BIStream& in, String& text) {
    String read;
    in.readString(read);
    if (read.length() > CharacterDelta::kMaxTextLength) {
        // Failing the stream is how the damage reaches read(), whose loop and result both test for
        // it. A text of exactly kMaxTextLength still passes.
        in.setState(Stream::kFail);
        return;
    }
    if (!in.failed()) text = read;
}

}  // namespace

std::uint32_t packChangeWord(std::uint32_t kind, std::uint32_t index, std::uint32_t value) {
    // Kind 14, index 3, value 5 gives 0x0005030E. The masks keep an oversized part from spilling
    // into its neighbour: index 300 is stored as 44.
    return (kind & 0xFFu) | ((index & 0xFFu) << 8) | ((value & 0xFFFFu) << 16);
}

bool CharacterDelta::hasRaceFirst() const { return !changes.empty() && changeKind(changes.front()) == ChangeRace; }

void CharacterDelta::appendAll(const CharacterDelta& other) {
    // A copy first: appending a delta to itself doubles it once.
    const std::vector<std::uint32_t> words = other.changes;
    // A vector may not insert a range of its own elements, since growing would invalidate the
    // source iterators; the copy keeps other == *this valid here too.
    changes.insert(changes.end(), words.begin(), words.end());
}

// Skill points move forward, not back. Skill 3 with 1, skill 5 with 2, skill 3 with 4 becomes
// skill 5 with 2, skill 3 with 5. A word of any other kind ends the run, so points on either side
// of a perk, for example, are not merged and keep their place around it.
void CharacterDelta::compact() {
    std::vector<std::uint32_t> kept;
    kept.reserve(changes.size());
    // Indexed only after isPayloadKind() has accepted the kind, so an unknown kind, which can be
    // as high as 255, never reaches past the end.
    bool seen[ChangeSkillPoints + 1] = {};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const std::uint32_t word = changes[i];
        const std::uint32_t kind = changeKind(word);
        if (kind == ChangeSkillPoints) {
            // Into the first later word of the same skill within the run of
            // skill-point words that follows directly.
            std::size_t j = i + 1;
            while (j < changes.size() && changeKind(changes[j]) == ChangeSkillPoints &&
                   changeIndex(changes[j]) != changeIndex(word)) {
                ++j;
            }
            if (j < changes.size() && changeKind(changes[j]) == ChangeSkillPoints) {
                changes[j] = packChangeWord(kind, changeIndex(word), changeValue(word) + changeValue(changes[j]));
                continue;
            }
        } else if (isPayloadKind(kind)) {
            if (seen[kind]) continue;
            seen[kind] = true;
        }
        // Words without a payload, such as tags and perks, are kept with their repeats and in
        // their order.
        kept.push_back(word);
    }
    changes = std::move(kept);
}

bool CharacterDelta::write(BOStream& out) {
    // Changes this object, not just the output, and has to run before the count is written so that
    // the count matches the words that follow.
    compact();
    StreamHeader(String(kTag), kVersion).write(out);
    out.writeUInt(static_cast<std::uint32_t>(changes.size()));
    for (const std::uint32_t word : changes) {
        out.writeUInt(word);
        switch (changeKind(word)) {
            case ChangeRace:
                out.writeString(raceName);
                break;
            case ChangeName:
                out.writeString(name);
                break;
            case ChangeDisplayName:
                out.writeString(displayName);
                break;
            case ChangeHairColour:
                writeColour(out, hairColour);
                break;
            case ChangeSkinColour:
                writeColour(out, skinColour);
                break;
            case ChangeTeamColour:
                writeColour(out, teamColour);
                break;
            case ChangeStats:
                stats.writeBytes(out);
                break;
            default:
                break;
        }
    }
    return !out.failed();
}

bool CharacterDelta::read(BIStream& in) {
    // Only the list is emptied. A payload field whose word does not occur in the stream keeps the
    // value it had before.
    changes.clear();
    StreamHeader head;
    head.read(in);
    if (!(head.tag == kTag)) return false;
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed()) return false;
    // Every word takes four bytes: a larger count is damage, not a reason to allocate.
    if (!streamlimits::countFits(in, count, 4, kMaxWords)) {
        in.setState(Stream::kFail);
        return false;
    }
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        std::uint32_t word = 0;
        in.readUInt(word);
        if (in.failed()) break;
        // The word is stored before its payload is read, so when the payload fails, its word is
        // already the last one in the list.
        changes.push_back(word);
        switch (changeKind(word)) {
            case ChangeRace:
                readText(in, raceName);
                break;
            case ChangeName:
                readText(in, name);
                break;
            case ChangeDisplayName:
                readText(in, displayName);
                break;
            case ChangeHairColour:
                readColour(in, hairColour);
                break;
            case ChangeSkinColour:
                readColour(in, skinColour);
                break;
            case ChangeTeamColour:
                readColour(in, teamColour);
                break;
            case ChangeStats:
                stats.readBytes(in);
                break;
            default:
                break;
        }
    }
    return !in.failed();
}
