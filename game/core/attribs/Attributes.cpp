/*
 * Looks up, adjusts and stores seven groups of character numbers and flags: by name, with
 * saturating arithmetic, through an EntityStream and in two binary forms. The group methods are
 * thin wrappers over shared templates that work on plain arrays, so a change to one template
 * reaches several groups. A name becomes an index through the group's table, and that index
 * addresses its values, so table order and enum order have to agree. Both binary forms share one
 * block writer whose order each reader repeats, so the three change together.
 */
#include "game/core/attribs/Attributes.h"

#include <algorithm>
#include <vector>

#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/TIStream.h"
#include "game/core/CoreInternal.h"
#include "game/entity/EntityStream.h"

// A name's position is the index of its value, so the order has to follow the Index enum:
// "charisma" is fourth here and Charisma is 3. describeFields passes the same strings to the
// stream as keys, so a rename also changes those.
const char* const Stats::names[kCount] = {"strength",     "perception", "endurance", "charisma",
                                          "intelligence", "agility",    "luck"};

const char* const Traits::names[kCount] = {"experience",  "skillPoints", "tagsAvailable", "statsAvailable",
                                           "perksToTake", "rank",        "reputation",    "age",
                                           "bonusAC",     "sex",         "race"};

const char* const Traits::sexNames[3] = {"male", "female", "androgynous"};

// These strings serve as lookup and stream keys, so the spelling "camoflage" has to match whatever
// callers and stored fields use.
const char* const Derived::names[kCount] = {
    "maxHitPoints",   "maxCarryWeight",   "maxActionPoints", "radiationResist", "poisonResist", "armorClass",
    "criticalChance", "fallover",         "normalThresh",    "energyThresh",    "fireThresh",   "gasThresh",
    "explodeThresh",  "electricalThresh", "normalResist",    "energyResist",    "fireResist",   "gasResist",
    "explodeResist",  "electricalResist", "camoflage",       "healRate",        "meleeDamage",  "bonusDamage",
    "skillPerLevel",  "levelsPerPerk"};

const char* const Skills::names[kCount] = {"smallGuns", "bigGuns",  "energyWeapons", "unarmed", "meleeWeapons",
                                           "throwing",  "firstAid", "doctor",        "sneak",   "lockpick",
                                           "steal",     "traps",    "science",       "repair",  "pilot",
                                           "barter",    "gambling", "outdoorsman"};

namespace {

using coreinternal::kEditorFlags;

// ---- Shared shapes of the groups ------------------------------------------------------

template <std::size_t N>
int indexIn(const char* const (&table)[N], const String& name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (name == table[i]) return static_cast<int>(i);
    }
    return -1;
}

// Turns the -1 of a failed lookup into 0, so a caller cannot tell an unknown name from an entry
// holding 0. There is no upper check, so the index has to come from the same group's findIndex.
template <typename Values>
typename Values::value_type valueAt(const Values& values, int index) {
    return index < 0 ? 0 : values[static_cast<std::size_t>(index)];
}

// The sum is formed in float and saturated on the way back, so a huge result stops at the int32
// limits. Each entry drops its fraction: 5 plus 3 at factor 0.5 is 6.5, stored as 6.
template <std::size_t N>
void addScaledValues(std::array<std::int32_t, N>& v, const std::array<std::int32_t, N>& other, float factor) {
    for (std::size_t i = 0; i < N; ++i) {
        v[i] = saturateFloatToInt32(static_cast<float>(v[i]) + static_cast<float>(other[i]) * factor);
    }
}

template <std::size_t N>
void subtractScaledValues(std::array<std::int32_t, N>& v, const std::array<std::int32_t, N>& other, float factor) {
    for (std::size_t i = 0; i < N; ++i) {
        v[i] = saturateFloatToInt32(static_cast<float>(v[i]) - static_cast<float>(other[i]) * factor);
    }
}

// Negative inputs count as 0 before the subtraction, but the result may still be negative: a = -3
// and b = 4 give -4, while a = 10 and b = -2 give 10.
template <std::size_t N>
void clampedDifference(std::array<std::int32_t, N>& v, const std::array<std::int32_t, N>& a,
                       const std::array<std::int32_t, N>& b) {
    for (std::size_t i = 0; i < N; ++i) {
        v[i] = saturateToInt32(static_cast<std::int64_t>(std::max(a[i], 0)) - std::max(b[i], 0));
    }
}

template <std::size_t N>
bool noneNegative(const std::array<std::int32_t, N>& v) {
    return std::all_of(v.begin(), v.end(), [](std::int32_t x) { return x >= 0; });
}

// Keys and values are walked in step, so both need at least count entries; a smaller count leaves
// the tail out of the stream.
void transferInts(EntityStream& stream, const char* const* keys, std::int32_t* values, int count) {
    for (int i = 0; i < count; ++i) stream.transferInt(keys[i], values[i], 0, KindInt, kEditorFlags);
}

// Flags are bytes in the record and bools in the stream: the stream's value
// goes back only when it changed, so a flag of 7 survives a write.
void transferEditorFlag(EntityStream& stream, const char* key, std::uint8_t& flag, bool def) {
    bool value = flag != 0;
    stream.transferBool(key, value, def, KindBool, kEditorFlags);
    if (value != (flag != 0)) flag = value ? 1 : 0;
}

// ---- Binary blocks ----------------------------------------------------------------------

void writeInts(BOStream& out, const std::int32_t* values, int count) {
    for (int i = 0; i < count; ++i) out.writeInt(values[i]);
}

void writeBytes(BOStream& out, const std::uint8_t* values, int count) {
    for (int i = 0; i < count; ++i) out.writeByte(values[i]);
}

// One block read as a whole: a block the stream cannot supply in full keeps
// its previous values.
template <std::size_t N>
void readInts(BIStream& in, std::array<std::int32_t, N>& values, std::size_t count = N) {
    // The buffer has room for the whole array, so count must not exceed N.
    std::uint8_t bytes[N * 4];
    in.read(bytes, static_cast<std::uint32_t>(count * 4));
    if (in.failed()) return;
    for (std::size_t i = 0; i < count; ++i) {
        // The bytes are joined low byte first, whatever the host's own order. They are widened to
        // unsigned before the shift, since a top byte of 0x80 or more would reach the sign bit of
        // an int: FE FF FF FF becomes -2.
        values[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[i * 4]) |
                                              (static_cast<std::uint32_t>(bytes[i * 4 + 1]) << 8) |
                                              (static_cast<std::uint32_t>(bytes[i * 4 + 2]) << 16) |
                                              (static_cast<std::uint32_t>(bytes[i * 4 + 3]) << 24));
    }
}

template <std::size_t N>
void readFlagBytes(BIStream& in, std::array<std::uint8_t, N>& values) {
    // The bytes are stored as they come and not reduced to 0 or 1, so code testing a flag has to
    // compare with 0.
    std::uint8_t bytes[N];
    in.read(bytes, static_cast<std::uint32_t>(N));
    if (in.failed()) return;
    std::copy(bytes, bytes + N, values.begin());
}

// The blocks follow each other without markers: 28 + 44 + 104 + 72 + 18 + 38 + 444 + 40 = 788
// bytes. A new entry in a group shifts everything after it, so it needs a higher kTaggedVersion
// and a matching branch in readTagged.
void writeValueBlocks(BOStream& out, const Attributes& a) {
    writeInts(out, a.stats.values.data(), Stats::kCount);
    writeInts(out, a.traits.values.data(), Traits::kCount);
    writeInts(out, a.derived.values.data(), Derived::kCount);
    writeInts(out, a.skills.values.data(), Skills::kCount);
    writeBytes(out, a.skills.tags.data(), Skills::kCount);
    writeBytes(out, a.optionalTraits.flags.data(), OTraits::kCount);
    writeInts(out, a.perks.ranks.data(), Perks::kCount);
    writeInts(out, a.chems.values.data(), Chems::kCount);
}

}  // namespace

// ---- Stats ------------------------------------------------------------------------------

int Stats::findIndex(const String& name) { return indexIn(names, name); }
std::int32_t Stats::getByName(const String& name) const { return valueAt(values, findIndex(name)); }
void Stats::setByName(const String& name, std::int32_t value) {
    // Without this test the -1 of an unknown name would be cast to a huge size_t and index far
    // outside the array.
    if (const int i = findIndex(name); i >= 0) values[static_cast<std::size_t>(i)] = value;
}
void Stats::addScaled(const Stats& other, float factor) { addScaledValues(values, other.values, factor); }
void Stats::subtractScaled(const Stats& other, float factor) { subtractScaledValues(values, other.values, factor); }
void Stats::assignClampedDifference(const Stats& a, const Stats& b) { clampedDifference(values, a.values, b.values); }
bool Stats::allNonNegative() const { return noneNegative(values); }

// Numbers go straight into the record, so a failure partway leaves the earlier stats replaced:
// with "{5,6;" strength and perception have already changed when the ';' is refused.
void Stats::readText(TIStream& in) {
    auto expect = [&in](char wanted) {
        char c = 0;
        in.readChar(c);
        // Only a good read is compared, since a failed one has supplied no character to judge or
        // put back. The refused character is returned to the stream before the failure is set.
        if (in.good() && c != wanted) {
            in.unget(c);
            in.setState(Stream::kFail);
        }
    };
    expect('{');
    for (int i = 0; i < kCount; ++i) {
        if (i > 0) expect(',');
        in.readInt(values[static_cast<std::size_t>(i)]);
    }
    expect('}');
}

// Values outside 0 to 255 do not survive the trip: 300 is written as 44, and -1 as 255, which
// readBytes returns as 255.
void Stats::writeBytes(BOStream& out) const {
    for (const std::int32_t value : values) out.writeByte(static_cast<std::uint8_t>(value & 0xFF));
}

void Stats::readBytes(BIStream& in) {
    // Each value is replaced even when the stream has run out, unlike readInts, so the caller has
    // to look at the stream's state.
    for (std::int32_t& value : values) {
        std::uint8_t byte = 0;
        in.readByte(byte);
        value = byte;
    }
}

void Stats::describeFields(EntityStream& stream) {
    stream.beginSection("Stats");
    transferInts(stream, names, values.data(), kCount);
}

// ---- Traits -----------------------------------------------------------------------------

int Traits::findIndex(const String& name) { return indexIn(names, name); }
std::int32_t Traits::getByName(const String& name) const { return valueAt(values, findIndex(name)); }

void Traits::describeFields(EntityStream& stream) {
    stream.beginSection("Traits");
    // Sex is 9, so the count covers experience to bonusAC only. Sex follows as a choice of texts,
    // and race is not passed to the stream here.
    transferInts(stream, names, values.data(), Sex);
    std::vector<String> choices;
    if (stream.mode == EntityStream::Apply || stream.mode == EntityStream::Describe) {
        for (const char* s : sexNames) choices.emplace_back(s);
    }
    const std::int32_t sex = values[Sex];
    const char* described = sex >= 0 && sex <= 2 ? sexNames[sex] : sexNames[0];
    String text(described);
    stream.transferChoice("sex", text, sexNames[0], choices, 3, kEditorFlags);
    // Only a text that differs from the one described maps back, so a field
    // edit elsewhere or a write and read keep an unusual value; any other
    // text keeps the value as it was.
    if (text == described) return;
    for (int i = 0; i < 3; ++i) {
        if (text == sexNames[i]) values[Sex] = i;
    }
}

// ---- Derived ----------------------------------------------------------------------------

int Derived::findIndex(const String& name) { return indexIn(names, name); }
std::int32_t Derived::getByName(const String& name) const { return valueAt(values, findIndex(name)); }
void Derived::addScaled(const Derived& other, float factor) { addScaledValues(values, other.values, factor); }
void Derived::subtractScaled(const Derived& other, float factor) { subtractScaledValues(values, other.values, factor); }
void Derived::assignClampedDifference(const Derived& a, const Derived& b) {
    clampedDifference(values, a.values, b.values);
}

void Derived::describeFields(EntityStream& stream) {
    stream.beginSection("Derived");
    transferInts(stream, names, values.data(), kCount);
}

// ---- Skills -----------------------------------------------------------------------------

int Skills::findIndex(const String& name) { return indexIn(names, name); }
std::int32_t Skills::getByName(const String& name) const { return valueAt(values, findIndex(name)); }
void Skills::setByName(const String& name, std::int32_t value) {
    if (const int i = findIndex(name); i >= 0) values[static_cast<std::size_t>(i)] = value;
}
std::uint8_t Skills::getTag(const String& name) const { return valueAt(tags, findIndex(name)); }
void Skills::setTag(const String& name, bool tagged) {
    if (const int i = findIndex(name); i >= 0) tags[static_cast<std::size_t>(i)] = tagged ? 1 : 0;
}
void Skills::addScaled(const Skills& other, float factor) { addScaledValues(values, other.values, factor); }
void Skills::subtractScaled(const Skills& other, float factor) { subtractScaledValues(values, other.values, factor); }
void Skills::assignClampedDifference(const Skills& a, const Skills& b) {
    clampedDifference(values, a.values, b.values);
}
bool Skills::allNonNegative() const { return noneNegative(values); }
void Skills::addToAll(std::int32_t n) {
    // The sum is formed in 64 bits, because near the int32 limit it would otherwise overflow
    // before saturateToInt32 saw it. Results below 0 are kept.
    for (std::int32_t& v : values) v = saturateToInt32(static_cast<std::int64_t>(v) + n);
}

void Skills::describeFields(EntityStream& stream) {
    stream.beginSection("Skills");
    transferInts(stream, names, values.data(), kCount);
    stream.beginSection("Tag Skills");
    for (int i = 0; i < kCount; ++i) {
        // The prefix separates a skill's flag from its number, whose key is the bare name:
        // "tgsneak" beside "sneak".
        const String key = String("tg") + names[i];
        transferEditorFlag(stream, key.c_str(), tags[static_cast<std::size_t>(i)], false);
    }
}

// ---- Optional traits --------------------------------------------------------------------

int OTraits::findIndex(const String& name) { return indexIn(names, name); }
std::int32_t OTraits::getByName(const String& name) const { return valueAt(flags, findIndex(name)); }
void OTraits::setByName(const String& name, std::int32_t value) {
    // Any nonzero value, a negative one included, is stored as 1.
    if (const int i = findIndex(name); i >= 0) flags[static_cast<std::size_t>(i)] = value != 0 ? 1 : 0;
}

int OTraits::remainingPicks() const {
    int held = 0;
    // The loop stops at kSelectableCount, so racial and state flags from 27 on use up no pick. A
    // byte of 7 still counts as one trait, and three held traits give 2 - 3 = -1.
    for (int i = 0; i < kSelectableCount; ++i) held += flags[static_cast<std::size_t>(i)] != 0 ? 1 : 0;
    return 2 - held;
}

void OTraits::describeFields(EntityStream& stream) {
    stream.beginSection("Optional Traits");
    for (int i = 0; i < kCount; ++i) transferEditorFlag(stream, names[i], flags[static_cast<std::size_t>(i)], false);
}

// ---- Perks ------------------------------------------------------------------------------

int Perks::findIndex(const String& name) {
    for (int i = 0; i < kCount; ++i) {
        if (name == perkTable[i].key) return i;
    }
    return -1;
}
std::int32_t Perks::getByName(const String& name) const { return valueAt(ranks, findIndex(name)); }
const PerkRecord* Perks::getRecord(int index) { return index >= 0 && index < kCount ? &perkTable[index] : nullptr; }
// Ranks add up without regard to the row's maxRank; the only bound is the int32 range.
void Perks::addRanks(const Perks& other) {
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        ranks[i] = saturateToInt32(static_cast<std::int64_t>(ranks[i]) + other.ranks[i]);
    }
}
// There is no floor at 0: 1 minus 2 is stored as -1, so adding the same ranks again brings back
// the 1.
void Perks::subtractRanks(const Perks& other) {
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        ranks[i] = saturateToInt32(static_cast<std::int64_t>(ranks[i]) - other.ranks[i]);
    }
}

void Perks::describeFields(EntityStream& stream) {
    stream.beginSection("Perks");
    for (int i = 0; i < kCount; ++i)
        stream.transferInt(perkTable[i].key, ranks[static_cast<std::size_t>(i)], 0, KindInt, kEditorFlags);
}

// ---- Chems ------------------------------------------------------------------------------

int Chems::findIndex(const String& name) { return indexIn(names, name); }
std::int32_t Chems::getByName(const String& name) const { return valueAt(values, findIndex(name)); }
void Chems::addScaled(const Chems& other, float factor) { addScaledValues(values, other.values, factor); }
void Chems::subtractScaled(const Chems& other, float factor) { subtractScaledValues(values, other.values, factor); }
void Chems::assignClampedDifference(const Chems& a, const Chems& b) { clampedDifference(values, a.values, b.values); }

void Chems::describeFields(EntityStream& stream) {
    stream.beginSection("Chems");
    transferInts(stream, names, values.data(), kCount);
}

// ---- Attributes -------------------------------------------------------------------------

void Attributes::changeAttribute(const String& name, std::int32_t amount) {
    std::int32_t* target = nullptr;
    if (const int i = Stats::findIndex(name); i >= 0) {
        target = &stats[i];
    } else if (const int s = Skills::findIndex(name); s >= 0) {
        target = &skills[s];
    } else if (const int t = Traits::findIndex(name); t >= 0) {
        target = &traits[t];
    } else if (const int d = Derived::findIndex(name); d >= 0) {
        target = &derived[d];
    } else if (const int c = Chems::findIndex(name); c >= 0) {
        target = &chems[c];
    }
    if (target == nullptr) {
        reportWarning("game/core/attribs/attributes", 1089, "Could not find changeAttribute: %s", name.c_str());
        return;
    }
    *target = saturateToInt32(static_cast<std::int64_t>(*target) + amount);
}

void Attributes::describeFields(EntityStream& stream) {
    stream.beginSection("Attributes");
    // This flag and levSincePerk travel only through this method, as neither binary form contains
    // them.
    transferEditorFlag(stream, "Temporary Effect", temporaryEffect, true);
    stream.transferInt("levSincePerk", levSincePerk, 0, KindInt, kEditorFlags);
    // Written as true: stored blocks carry the groups in the binary record.
    bool binary = true;
    stream.transferBool("Binary", binary, false, KindBool, kEditorFlags);
    // Outside Apply and Describe, a true flag ends the fields here and leaves the groups to the
    // binary record. If the stream turns it false, the groups come from the nested structures
    // below, so the flag has to be transferred before them.
    if (stream.mode != EntityStream::Apply && stream.mode != EntityStream::Describe && binary) return;
    stream.transferStruct("Stats", &stats, false);
    stream.transferStruct("Traits", &traits, false);
    stream.transferStruct("DerivedStats", &derived, false);
    stream.transferStruct("Skills", &skills, false);
    stream.transferStruct("OTraits", &optionalTraits, false);
    stream.transferStruct("Perks", &perks, false);
    stream.transferStruct("Chems", &chems, false);
}

void Attributes::writeTagged(BOStream& out) {
    StreamHeader(String(kTag), kTaggedVersion).write(out);
    writeValueBlocks(out, *this);
}

void Attributes::readTagged(BIStream& in) {
    // A stream with nothing left counts as having no record, so the method leaves before trying
    // the header and all values stay.
    if (in.peek() < 0) return;
    StreamHeader head;
    head.read(in);
    // A different tag leaves the record unchanged, but the header has been consumed by then and is
    // not put back.
    if (!(head.tag == kTag)) return;
    readInts(in, stats.values);
    readInts(in, traits.values);
    readInts(in, derived.values);
    readInts(in, skills.values);
    // Versions below 2 have no tag bytes. Skipping the read keeps the later blocks aligned, and
    // the tags stay as they were.
    if (head.version >= 2) readFlagBytes(in, skills.tags);
    readFlagBytes(in, optionalTraits.flags);
    if (head.version >= 3) {
        readInts(in, perks.ranks);
    } else {
        // Older records held 98 ranks; the later rows did not exist.
        constexpr std::size_t kOldPerkCount = 98;
        // Takes 98 x 4 = 392 bytes; reading all 444 would swallow the 40 bytes of chems that come
        // next.
        readInts(in, perks.ranks, kOldPerkCount);
        // The 13 newer ranks are cleared so none remain from the record's earlier contents, even
        // if the read above failed.
        std::fill(perks.ranks.begin() + kOldPerkCount, perks.ranks.end(), 0);
    }
    readInts(in, chems.values);
}

BOStream& writeAttributes(BOStream& out, const Attributes& record) {
    // There is no tag before the version, so a reader has to know that a record comes here.
    out.writeInt(1);
    writeValueBlocks(out, record);
    return out;
}

BIStream& readAttributes(BIStream& in, Attributes& record) {
    std::int32_t version = 0;
    in.readInt(version);
    // The version only has to be stepped over; the layout does not depend on it. Each block is
    // replaced or kept as a whole, so a stream ending inside the skill values leaves new stats,
    // traits and derived beside old skills, and the caller has to check the returned stream.
    readInts(in, record.stats.values);
    readInts(in, record.traits.values);
    readInts(in, record.derived.values);
    readInts(in, record.skills.values);
    readFlagBytes(in, record.skills.tags);
    readFlagBytes(in, record.optionalTraits.flags);
    readInts(in, record.perks.ranks);
    readInts(in, record.chems.values);
    return in;
}
