#pragma once
// How a character was built and advanced: a list of 32-bit change words
// (kind in bits 0-7, index in bits 8-15, value in bits 16-31) with the few
// payloads those words need. Saved characters and the character network
// message carry it as "<cdelta>" version 1; replaying the same delta gives
// the same character on every machine.

#include <cstdint>
#include <vector>

#include "engine/render/TintEntry.h"
#include "engine/string/String.h"
#include "game/core/attribs/Attributes.h"

class BIStream;
class BOStream;

enum ChangeKind : std::uint8_t {
    ChangeRace = 0,
    ChangeName = 1,
    ChangeAge = 2,
    ChangeSex = 3,
    ChangeDisplayName = 4,
    ChangeHairColour = 5,
    ChangeSkinColour = 6,
    ChangeTeamColour = 7,
    ChangeStats = 8,
    ChangeOptionalTrait = 9,
    ChangeTag = 10,
    ChangeExperienceLow = 11,
    ChangeExperienceHigh = 12,
    ChangePerk = 13,
    ChangeSkillPoints = 14,
};

/// A change word; a value above 16 bits keeps its low 16 bits.
std::uint32_t packChangeWord(std::uint32_t kind, std::uint32_t index, std::uint32_t value);
inline std::uint32_t changeKind(std::uint32_t word) { return word & 0xFFu; }
inline std::uint32_t changeIndex(std::uint32_t word) { return (word >> 8) & 0xFFu; }
inline std::uint32_t changeValue(std::uint32_t word) { return word >> 16; }

class CharacterDelta {
public:
    /// The stored header's tag; the version written is 1 and any is read.
    static constexpr const char* kTag = "<cdelta>";

    /// True when the list is not empty and begins with a race word.
    bool hasRaceFirst() const;
    /// Appends every word of the other delta, nothing else.
    void appendAll(const CharacterDelta& other);
    /// Merges runs of skill-point words per skill and keeps only the first
    /// word of each payload kind (its payload is the delta's field anyway).
    void compact();
    /// Compacts, then writes the stored form; false when the stream failed.
    bool write(BOStream& out);
    /// Empties the list and reads the stored form; false for another tag
    /// (nothing more read) or a stream that failed (the words read so far stay).
    bool read(BIStream& in);

    bool operator==(const CharacterDelta&) const = default;

    Stats stats;
    String name;
    String raceName;
    String displayName;
    TintEntry hairColour;
    TintEntry skinColour;
    TintEntry teamColour;
    std::vector<std::uint32_t> changes;
    bool traitOnAllowed = false;
    bool traitOffAllowed = false;
    bool tagChangeAllowed = false;
};

/// The record a character keeps of its own creation and advancement (an
/// actor's, a multiplayer player's per member): the same change words and
/// payloads as a delta.
class CharacterData : public CharacterDelta {};
