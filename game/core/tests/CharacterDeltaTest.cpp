/*
 * Checks the list of packed change words that records how a character was built: the packing
 * itself, the stored byte form, compaction, and joining lists. Expected streams are put together
 * by hand with the byte builder, then compared with what write produces and fed to read, so both
 * directions are held to the same bytes. Damaged input is made the same way, by cutting a stream
 * short or lying about a count or length. Words and payloads are tied by order: a payload follows
 * its own word directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/CharacterDelta.h"
#include "game/core/tests/RulesFixture.h"
#include "tests/support/ByteBuilder.h"

namespace {

using rulestest::Reader;
using testsupport::ByteBuilder;

// Serialises into an in-memory file. The result is built from pointer and length, because the
// stored words contain zero bytes that would end a plain C string early.
std::string written(CharacterDelta& delta) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    EXPECT_TRUE(delta.write(out));
    return std::string(file->text().c_str(), file->text().length());
}

// The version is text, not a number. Callers append the word count and the words themselves.
ByteBuilder header(const char* version = "1") {
    ByteBuilder b;
    b.cstr("<cdelta>").cstr(version);
    return b;
}

// A stored string is a 32-bit length followed by the bare bytes, with no terminator. Returning the
// builder lets the next change word be chained straight on.
ByteBuilder& string(ByteBuilder& b, std::string_view text) {
    return b.u32(static_cast<std::uint32_t>(text.size())).raw(text);
}

TEST(CharacterDeltaTest, changeWordsPackKindIndexAndLowSixteenBitsOfValue) {
    // Kind 14 (0x0E) fills the low byte, index 3 the second byte and value 2 the upper sixteen
    // bits, giving 0x0002030E.
    EXPECT_EQ(packChangeWord(14, 3, 2), 0x0002030Eu);
    // 70000 - 65536 = 4464, so both calls leave the same low sixteen bits.
    EXPECT_EQ(packChangeWord(11, 0, 70000), packChangeWord(11, 0, 4464));
    const std::uint32_t word = packChangeWord(9, 37, 1);
    EXPECT_EQ(changeKind(word), 9u);
    EXPECT_EQ(changeIndex(word), 37u);
    EXPECT_EQ(changeValue(word), 1u);
}

TEST(CharacterDeltaTest, writesTheStoredFormWordByWordWithPayloads) {
    CharacterDelta delta;
    delta.raceName = "Sereth";
    delta.name = "Ash";
    delta.hairColour = TintEntry{ColorVector(0.5f, 0.25f, 1.0f), 0.75f, 0.125f};
    for (int i = 0; i < Stats::kCount; ++i) delta.stats[i] = i + 1;
    delta.stats[6] = 300;  // the low byte is what a saved character holds
    // The age word carries its 30 in its own value bits; the other four take their data from the
    // fields set above.
    delta.changes = {packChangeWord(ChangeRace, 0, 0), packChangeWord(ChangeName, 0, 0),
                     packChangeWord(ChangeHairColour, 0, 0), packChangeWord(ChangeStats, 0, 0),
                     packChangeWord(ChangeAge, 0, 30)};
    ByteBuilder expected = header();
    expected.u32(5).u32(packChangeWord(ChangeRace, 0, 0));
    string(expected, "Sereth").u32(packChangeWord(ChangeName, 0, 0));
    string(expected, "Ash").u32(packChangeWord(ChangeHairColour, 0, 0));
    expected.f32(0.5f).f32(0.25f).f32(1.0f).f32(0.75f).f32(0.125f);
    // The stats are stored as seven single bytes, so 300 is written as 300 - 256 = 44.
    expected.u32(packChangeWord(ChangeStats, 0, 0)).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(44);
    expected.u32(packChangeWord(ChangeAge, 0, 30));
    EXPECT_EQ(written(delta), expected.str());

    Reader r(expected.str());
    CharacterDelta back;
    // A leftover word from before the read; the comparison below fails if read appends to the list
    // instead of replacing it.
    back.changes = {packChangeWord(ChangePerk, 3, 0)};
    ASSERT_TRUE(back.read(r.in));
    EXPECT_EQ(back.changes, delta.changes);
    EXPECT_EQ(back.raceName, "Sereth");
    EXPECT_EQ(back.name, "Ash");
    EXPECT_EQ(back.hairColour, delta.hairColour);
    // The round trip loses data for a stat above 255: 300 went in and 44 comes back.
    EXPECT_EQ(back.stats[6], 44);
    EXPECT_EQ(back.stats[0], 1);
}

TEST(CharacterDeltaTest, compactionMergesSkillRunsAndKeepsTheFirstPayloadWord) {
    const auto skill = [](std::uint32_t index, std::uint32_t steps) {
        return packChangeWord(ChangeSkillPoints, index, steps);
    };
    // A merged word stands where the last word of its run stood: skill 2, skill 5, skill 2 becomes
    // skill 5, then skill 2 with the sum 2. A perk word between two skill words blocks the merge,
    // so the order of skills against perks survives. The sum is kept in sixteen bits: 0xFFFF + 2 =
    // 0x10001 leaves 1. Of two name words one is enough, since both refer to the single name
    // field.
    const struct {
        const char* what;
        std::vector<std::uint32_t> before;
        std::vector<std::uint32_t> after;
    } cases[] = {
        {"three steps of one skill", {skill(2, 1), skill(2, 1), skill(2, 1)}, {skill(2, 3)}},
        {"another skill's word is skipped over", {skill(2, 1), skill(5, 1), skill(2, 1)}, {skill(5, 1), skill(2, 2)}},
        {"a word of another kind ends the run",
         {skill(2, 1), packChangeWord(ChangePerk, 4, 0), skill(2, 1)},
         {skill(2, 1), packChangeWord(ChangePerk, 4, 0), skill(2, 1)}},
        {"sums wrap at 16 bits", {skill(1, 0xFFFF), skill(1, 2)}, {skill(1, 1)}},
        {"a second name word goes",
         {packChangeWord(ChangeRace, 0, 0), packChangeWord(ChangeName, 0, 0), packChangeWord(ChangeName, 0, 0)},
         {packChangeWord(ChangeRace, 0, 0), packChangeWord(ChangeName, 0, 0)}},
        {"ages and traits stay",
         {packChangeWord(ChangeAge, 0, 20), packChangeWord(ChangeAge, 0, 21), packChangeWord(ChangeOptionalTrait, 3, 1),
          packChangeWord(ChangeOptionalTrait, 3, 0)},
         {packChangeWord(ChangeAge, 0, 20), packChangeWord(ChangeAge, 0, 21), packChangeWord(ChangeOptionalTrait, 3, 1),
          packChangeWord(ChangeOptionalTrait, 3, 0)}},
    };
    for (const auto& c : cases) {
        CharacterDelta delta;
        delta.changes = c.before;
        delta.compact();
        EXPECT_EQ(delta.changes, c.after) << c.what;
    }
}

TEST(CharacterDeltaTest, readsAnyVersionAndRefusesAnotherTagWithoutReadingOn) {
    ByteBuilder v7 = header("7");
    v7.u32(1).u32(packChangeWord(ChangeSex, 0, 1));
    Reader later(v7.str());
    CharacterDelta delta;
    EXPECT_TRUE(delta.read(later.in));
    EXPECT_EQ(delta.changes, std::vector<std::uint32_t>{packChangeWord(ChangeSex, 0, 1)});

    // The four bytes left at the end are the count, so the version is consumed even when the tag
    // is wrong.
    ByteBuilder other;
    other.cstr("<cdelta2>").cstr("1").u32(0);
    Reader wrong(other.str());
    // Filled beforehand, so the check below shows that a refused read still empties the list.
    delta.changes = {1, 2};
    EXPECT_FALSE(delta.read(wrong.in));
    EXPECT_TRUE(delta.changes.empty());
    EXPECT_EQ(wrong.in.bytesLeft(), 4);
}

TEST(CharacterDeltaTest, damagedStreamsFailKeepingTheWordsReadSoFar) {
    ByteBuilder cut = header();
    // Promises three words, but the second is a name of 50 bytes with only two present. The name
    // word is already in the list when its payload fails, hence two words remain.
    cut.u32(3).u32(packChangeWord(ChangeAge, 0, 20)).u32(packChangeWord(ChangeName, 0, 0)).u32(50).raw("ab");
    Reader shortName(cut.str());
    CharacterDelta delta;
    EXPECT_FALSE(delta.read(shortName.in));
    EXPECT_EQ(delta.changes.size(), 2u);

    // A count no file could hold is refused before anything is allocated.
    ByteBuilder huge = header();
    huge.u32(0xFFFFFFFFu).u32(packChangeWord(ChangeAge, 0, 20));
    Reader tooMany(huge.str());
    EXPECT_FALSE(delta.read(tooMany.in));
    // The two words left from the failed read above are gone too, so the list is emptied before
    // the count is judged.
    EXPECT_TRUE(delta.changes.empty());

    ByteBuilder longText = header();
    longText.u32(1).u32(packChangeWord(ChangeName, 0, 0)).u32(0x7FFFFFFFu);
    Reader oversized(longText.str());
    // The impossible length must be refused before the field is touched, so the old name has to
    // survive the failure.
    delta.name = "kept";
    EXPECT_FALSE(delta.read(oversized.in));
    EXPECT_EQ(delta.name, "kept");

    Reader empty("");
    EXPECT_FALSE(delta.read(empty.in));
}

TEST(CharacterDeltaTest, raceFirstAndAppendingKeepOrder) {
    CharacterDelta a;
    // An empty list has no first word, and the answer is false rather than a read past the end.
    EXPECT_FALSE(a.hasRaceFirst());
    // A race word in second place does not count; only the very first word decides.
    a.changes = {packChangeWord(ChangeName, 0, 0), packChangeWord(ChangeRace, 0, 0)};
    EXPECT_FALSE(a.hasRaceFirst());
    CharacterData record;
    record.changes = {packChangeWord(ChangeRace, 0, 0)};
    EXPECT_TRUE(record.hasRaceFirst());
    record.appendAll(a);
    // Appending a record to itself must copy just the three words present at the start. A plain
    // loop over the growing vector would use invalidated iterators or never finish, whereas the
    // right result has six words.
    record.appendAll(record);
    EXPECT_EQ(record.changes,
              (std::vector<std::uint32_t>{packChangeWord(ChangeRace, 0, 0), packChangeWord(ChangeName, 0, 0),
                                          packChangeWord(ChangeRace, 0, 0), packChangeWord(ChangeRace, 0, 0),
                                          packChangeWord(ChangeName, 0, 0), packChangeWord(ChangeRace, 0, 0)}));
}

}  // namespace
