#pragma once
// How a character was built and advanced: a list of 32-bit change words
// (kind in bits 0-7, index in bits 8-15, value in bits 16-31) with the few
// payloads those words need. Saved characters and the character network
// message carry it as "<cdelta>" version 1; replaying the same delta gives
// the same character on every machine.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/TintEntry.h"
#include "engine/string/String.h"
#include "game/core/attribs/Attributes.h"

class BIStream;
class BOStream;
class CharacterSheet;
class Entity;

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
    /// A stored delta with more words than this is damage.
    static constexpr std::uint32_t kMaxWords = 65536;
    /// A stored name, race or display name longer than this is damage.
    static constexpr std::uint32_t kMaxTextLength = 1024;

    CharacterDelta() = default;
    /// An experience gain: a low word and a high word, each only when not 0;
    /// no words for an amount below 1.
    explicit CharacterDelta(std::int32_t experience);

    // Recording: each applies the change to the scratch sheet and, when it
    // is accepted (or validation is off), records its word.
    bool setRace(CharacterSheet& sheet, const String& race, bool validate);
    bool setName(CharacterSheet& sheet, const String& text, bool validate);
    bool setAge(CharacterSheet& sheet, std::int32_t age, bool validate);
    bool setSex(CharacterSheet& sheet, std::int32_t sex, bool validate);
    bool setDisplayName(CharacterSheet& sheet, const String& text, bool validate);
    bool setColorRampA(CharacterSheet& sheet, const TintEntry& colour, bool validate);
    bool setColorRampB(CharacterSheet& sheet, const TintEntry& colour, bool validate);
    bool setColorRampC(CharacterSheet& sheet, const TintEntry& colour, bool validate);
    bool setStats(CharacterSheet& sheet, const Stats& values, bool validate);
    bool toggleOptionalTrait(CharacterSheet& sheet, int index, bool on, bool validate);
    bool toggleTagSkill(CharacterSheet& sheet, int skill, bool on, bool validate);
    /// n >= 0 records n one-point steps; -1 takes back the last step of the skill.
    bool setSkillPoints(CharacterSheet& sheet, int skill, std::int32_t n, bool validate);
    bool takePerk(CharacterSheet& sheet, int perk, bool validate);
    /// False, with nothing recorded, for an amount below 1 (experience only
    /// grows); else whether every word was accepted.
    bool addExperience(CharacterSheet& sheet, std::int32_t amount, bool validate);

    /// Applies one word to the sheet without modifiers and records it when accepted.
    bool recordChange(CharacterSheet& sheet, std::uint32_t kind, std::uint32_t index, std::uint32_t value,
                      bool validate);
    /// Takes back the last kind-9 or kind-14 word of the index (value -1 only).
    bool undoChange(CharacterSheet& sheet, std::uint32_t kind, std::uint32_t index, std::int32_t value, bool validate);
    /// Applies the word, then rewrites the first earlier word of its kind; false when there is none.
    bool replaceChange(CharacterSheet& sheet, std::uint32_t kind, std::uint32_t index, std::uint32_t value,
                       bool validate);
    /// Rebuilds the sheet and the entity's names, colours and race from the
    /// delta; false without a leading race word, or when the race or the name
    /// was missing or refused.
    bool applyTo(Entity* entity, CharacterSheet& sheet, bool validate);
    /// One word of the level-up phase, with the allowances perks 41 and 42 leave.
    bool applyLaterChange(CharacterSheet& sheet, std::uint32_t word, bool validate);
    /// Replays another delta's level-up words on the sheet and appends those accepted.
    bool appendValidated(CharacterSheet& sheet, const CharacterDelta& source, bool refuseExperience, bool validate);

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

/// Applies one word to the sheet (kinds 2-7 and 9-14); a limited age or sex
/// is written back into the word. Indices outside their tables are refused
/// whatever validate says.
bool applyChangeWord(std::uint32_t& word, CharacterSheet& sheet, bool validate);
/// Takes back one step of a kind-9 or kind-14 word.
bool undoOneStep(std::uint32_t word, CharacterSheet& sheet, bool validate);
/// Sets the base stats; with validation they must fit the race's limits and budget.
bool applyStatsChange(CharacterSheet& sheet, const Stats& stats, bool validate);
/// A kind-0 (race) or kind-1 (name) word with its text.
bool applyNameOrRace(std::uint32_t word, CharacterSheet& sheet, const String& text);
/// The six races a player may build.
bool isPlayableRace(const String& race);
/// One flag per optional trait: whether a race may hold it.
using RaceTraitPermissions = std::array<bool, OTraits::kCount>;
/// The permission set of a race named as in the race table; nullptr for a race without one.
const RaceTraitPermissions* raceTraitPermissions(const String& race);
/// The optional traits the race may hold, in table order: those its set allows
/// (every trait without a set), the first sixteen of them only.
std::vector<int> allowedOptionalTraits(const String& race);
/// Whether the record's race may hold the optional trait.
bool isOptionalTraitAllowed(const Attributes& attributes, int index);
/// Whether the perk at the index has the key; false for an index without a record.
bool perkKeyEquals(int perkIndex, const String& key);

/// The record a character keeps of its own creation and advancement (an
/// actor's, the character window's pending changes, a multiplayer player's
/// per member) is the delta itself.
using CharacterData = CharacterDelta;
