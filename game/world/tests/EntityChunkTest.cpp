// The entity chunk of missions and saved games: round trips keeping the free
// list, serials and handles, progress, versions, templates and repairs.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/status/Status.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/LinkHack.h"
#include "game/entity/tests/PersistFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::over;
using persisttest::Recorder;
using persisttest::written;

// Keeps the progress values in the order they arrive and checks on every call that the scale is
// 1000.
class RecordingStatus : public Status {
public:
    void setProgress(std::int32_t done, std::int32_t total) override {
        EXPECT_EQ(total, 1000);
        reported.push_back(done);
    }
    std::vector<std::int32_t> reported;
};

/// A RamFile that does not show its memory: the chunk is read the plain way.
class HiddenRamFile : public RamFile {
public:
    const std::uint8_t* memoryBlock(std::int32_t&) override { return nullptr; }
};

class EntityChunkTest : public persisttest::PersistTest {
protected:
    std::string chunk() {
        RecordingStatus status;
        // The ASSERT leaves the lambda, not chunk(), so after a failed write the caller still
        // receives the bytes written so far.
        return written([&](BOStream& out) { ASSERT_TRUE(world->writeEntities(out, status)); });
    }
    // Loads the bytes over the fixture's current world. Templates are off by default, as for a
    // saved game; passing true reads the chunk as a mission does.
    bool read(const std::string& bytes, bool applyTemplates = false) {
        RecordingStatus status;
        BIStream in = over(bytes);
        return world->readEntities(in, applyTemplates, status);
    }

    /// A chunk of version 3 by hand: class names, size, live count, head, then
    /// per slot {nextFree, serial, class index (0xFFFF empty) and an empty block}.
    struct Slot {
        std::uint16_t nextFree;
        std::uint16_t serial;
        std::uint16_t classIndex;
    };
    // The slots given start at slot 1, so a complete table has a size one larger than their
    // number. Passing other values for size, live or head builds a damaged chunk.
    static std::string handMade(const std::vector<const char*>& names, std::uint16_t size, std::uint16_t live,
                                std::uint16_t head, const std::vector<Slot>& slots, std::int32_t version = 3) {
        return written([&](BOStream& out) {
            StreamHeader(String("<entity_file>"), version).write(out);
            out.writeUInt(static_cast<std::uint32_t>(names.size()));
            for (const char* name : names) out.writeString(String(name));
            // Version 1 carries a further list of old names after the class names; a count of 0
            // writes it empty.
            if (version < 2) out.writeUInt(0);
            out.writeUShort(size);
            // The live count exists from version 3 on, so for older versions the live argument has
            // no effect.
            if (version > 2) out.writeUShort(live);
            out.writeUShort(head);
            for (const Slot& slot : slots) {
                out.writeUShort(slot.nextFree);
                out.writeUShort(slot.serial);
                out.writeUShort(slot.classIndex);
                // An empty slot is just its three numbers, 6 bytes. A live one adds a header and a
                // record count, 12 bytes more.
                if (slot.classIndex == 0xFFFF) continue;
                StreamHeader(String("<esh>"), 1).write(out);
                out.writeUInt(0);
            }
        });
    }
};

TEST_F(EntityChunkTest, aRoundTripKeepsTheFreeListSerialsAndHandles) {
    std::vector<EntityHandle> handles;
    for (int i = 0; i < 10; ++i) {
        Recorder* e = Recorder::make();
        e->displayName = String(std::to_string(e->tileId).c_str());
        handles.push_back(e->getHandle());
    }
    // Slot 7 reused six times: its serial reaches 12.
    for (int i = 0; i < 6; ++i) {
        handles[6].resolve()->remove();
        // The flush has to come before the next make(), since the slot joins the free list only
        // when the deletion is carried out. The handle is then taken again because the old one is
        // stale.
        world->flushDeletedEntities();
        Recorder* e = Recorder::make();
        e->displayName = "seven";
        handles[6] = e->getHandle();
    }
    // Each removal raises the serial by 1 and each flush by 1 more, so six rounds take it from 0
    // to 12.
    ASSERT_EQ(handles[6], (EntityHandle{7, 12}));
    // Handles 4 and 8 are slots 5 and 9. They are freed in that order, so 9 becomes the head of
    // the free list and links to 5.
    handles[4].peek()->remove();
    handles[8].peek()->remove();
    world->flushDeletedEntities();
    const std::uint16_t head = world->getFreeSlotHead();
    // The copied entity pointers no longer count once the chunk has been read over the world, so
    // only serials and links are compared.
    std::vector<EntityTableSlot> before = world->table();

    ASSERT_TRUE(read(chunk()));
    EXPECT_EQ(world->getFreeSlotHead(), head);
    ASSERT_EQ(world->table().size(), before.size());
    for (std::size_t i = 1; i < before.size(); ++i) {
        EXPECT_EQ(world->table()[i].serial, before[i].serial) << i;
        EXPECT_EQ(world->table()[i].nextFree, before[i].nextFree) << i;
    }
    // A free slot holds the null entity rather than a null pointer, after loading as before.
    EXPECT_EQ(world->table()[5].entity, world->getNullEntity());
    EXPECT_EQ(world->table()[9].entity, world->getNullEntity());
    // Built from plain numbers, as a handle kept from before the save would be: it finds its
    // entity only if index and serial both survived.
    EntityHandle seven{7, 12};
    ASSERT_NE(seven.resolve(), world->getNullEntity());
    EXPECT_EQ(std::string(seven.peek()->displayName.c_str()), "seven");
    EXPECT_EQ(Recorder::make()->tileId, 9) << "the free list runs as it did";
}

// Slot 1 is live and slots 2 and 3 are empty, so the one correct list is 2, 3, end. The sound case
// already has it and the damaged ones must be rebuilt to it, which lets all five share the same
// expectations.
TEST_F(EntityChunkTest, invalidFreeListsAreRebuiltFromTheEmptySlots) {
    struct Case {
        const char* what;
        std::uint16_t head;
        std::uint16_t next2;
        std::uint16_t next3;
    };
    const Case cases[] = {
        {"sound", 2, 3, 0},
        {"head beyond the table", 900, 3, 0},
        {"cycle", 2, 3, 2},
        {"live slot listed", 1, 3, 0},
        {"link beyond the table", 2, 60000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes =
            handMade({"Recorder"}, 4, 1, c.head, {{0, 5, 0}, {c.next2, 6, 0xFFFF}, {c.next3, 7, 0xFFFF}});
        ASSERT_TRUE(read(bytes));
        EXPECT_EQ(world->getFreeSlotHead(), 2);
        EXPECT_EQ(world->table()[2].nextFree, 3);
        EXPECT_EQ(world->table()[3].nextFree, 0);
        // Repairing the list leaves live slots alone: the entity keeps index 1 and serial 5.
        EXPECT_EQ(world->table()[1].entity->getHandle(), (EntityHandle{1, 5}));
    }
}

TEST_F(EntityChunkTest, damagedTablesAndSlotsAreRepairedOrRefused) {
    EXPECT_FALSE(read(handMade({"Recorder"}, 0, 0, 0, {}))) << "a table without slot 0";
    // The explicit length of 10 keeps both zero bytes in the string: 8 bytes of tag and 2 of
    // version. The version is a known one, so the refusal is due to the tag.
    EXPECT_FALSE(
        read(std::string("<other>\0"
                         "3\0",
                         10)));

    testsupport::WarningCapture warnings;
    // An unknown class still consumes its block: the slot after it reads.
    ASSERT_TRUE(read(handMade({"Nope", "Recorder"}, 3, 0, 0, {{0, 1, 0}, {0, 2, 1}})));
    EXPECT_EQ(world->table()[1].entity, world->getNullEntity());
    EXPECT_TRUE(warnings.contains("entity read failure"));
    // The live count is written as 0 although two slots are filled, so progress has to cope with a
    // zero divisor.
    EXPECT_NE(world->table()[2].entity, world->getNullEntity()) << "a live count of 0 divides nothing";

    // A stream cut inside the slots: false, and no slot is left without an entity.
    std::string cut = handMade({"Recorder"}, 5, 4, 0, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    // A live slot takes 18 bytes, so cutting 17 leaves slot 4 with a single byte, not even its
    // first number.
    cut.resize(cut.size() - 17);
    EXPECT_FALSE(read(cut));
    // Code that walks the table looks at slot.entity without a null check, so slots that were
    // never reached must hold the null entity too.
    for (const EntityTableSlot& slot : world->table()) EXPECT_NE(slot.entity, nullptr);
}

TEST_F(EntityChunkTest, anImpossibleBlockTableStopsTheChunkWhileDamagedNestedBlocksAndUnknownClassesDoNot) {
    /// Version 3 with slots 1.. given as {class index, block bytes}.
    const auto chunkOf = [](const std::vector<const char*>& names,
                            const std::vector<std::pair<std::uint16_t, std::string>>& slots) {
        return written([&](BOStream& out) {
            StreamHeader(String("<entity_file>"), 3).write(out);
            out.writeUInt(static_cast<std::uint32_t>(names.size()));
            for (const char* name : names) out.writeString(String(name));
            // The size counts slot 0, which is not written itself; the free list head further down
            // is 0 because no slot is empty.
            out.writeUShort(static_cast<std::uint16_t>(slots.size() + 1));
            out.writeUShort(static_cast<std::uint16_t>(slots.size()));
            out.writeUShort(0);
            for (const auto& [classIndex, block] : slots) {
                out.writeUShort(0);
                out.writeUShort(1);
                out.writeUShort(classIndex);
                out.write(block.data(), static_cast<std::int32_t>(block.size()));
            }
        });
    };
    const std::string esh = std::string(
        "<esh>\0"
        "1\0",
        8);
    // Numbers go through the stream, so these hand-built bytes have the same layout as written
    // ones.
    const auto u32 = [](std::uint32_t v) { return written([&](BOStream& out) { out.writeUInt(v); }); };
    const auto text = [&](const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + s; };
    // A record is its key, its kind, the payload's size and the payload. The size is what allows a
    // reader to pass over a payload it cannot use.
    const auto recordOf = [&](const std::string& key, std::int32_t kind, const std::string& payload) {
        return text(key) + written([&](BOStream& out) { out.writeInt(kind); }) +
               u32(static_cast<std::uint32_t>(payload.size())) + payload;
    };
    const std::string empty = esh + u32(0);
    // The text has its own length inside the payload, so "kept" makes a payload of 8 bytes: 4 for
    // the length and 4 letters.
    const std::string named = esh + u32(1) + recordOf("Display Name", 4, text("kept"));

    // An impossible count, followed by bytes that read as a slot of their own
    // when a reader goes on from inside the block.
    const std::string slotHead = written([](BOStream& out) {
        out.writeUShort(0);
        out.writeUShort(9);
        out.writeUShort(0);
    });
    const std::string lookalike = slotHead + empty;
    // The count claims over four billion records in a block with a few bytes left. The bytes after
    // it form a complete Recorder slot with serial 9, which would turn up in the table if reading
    // went on.
    const std::string impossible = esh + u32(0xFFFFFFF0u) + lookalike;
    EXPECT_FALSE(read(chunkOf({"Recorder"}, {{0, named}, {0, impossible}, {0, named}, {0, named}})));
    // With the end of slot 2's block unknown, the start of slot 3 is unknown as well. The sound
    // slots 3 and 4 are therefore given up, while slot 1, read before the damage, stays.
    for (std::size_t i = 2; i < world->table().size(); ++i) {
        EXPECT_EQ(world->table()[i].entity, world->getNullEntity()) << "slot " << i << " read from a wrong offset";
    }
    ASSERT_NE(world->table()[1].entity, world->getNullEntity());
    EXPECT_EQ(std::string(world->table()[1].entity->displayName.c_str()), "kept");

    // A damaged nested block costs its own fields, not the entity.
    const std::string damagedNested =
        esh + u32(2) + recordOf("structTest", 11, text(esh + u32(0xFFFFFFF0u))) + recordOf("test", 3, u32(42));
    // The damage is inside a payload whose outer size is right, so reading resumes at the next
    // record and "test" still gets its 42.
    ASSERT_TRUE(read(chunkOf({"LinkHack"}, {{0, damagedNested}})));
    auto* hack = dynamic_cast<LinkHack*>(world->table()[1].entity);
    ASSERT_NE(hack, nullptr) << "the entity is kept";
    EXPECT_EQ(hack->test, 42);
    // The nested structure keeps the value it has when none of its fields are read.
    EXPECT_EQ(hack->structTest.test, 13);

    // An unknown class whose block holds a nested block (an ambient sound's,
    // say) is stepped over by its record sizes.
    const std::string nested = esh + u32(2) + recordOf("volume", 3, u32(7)) +
                               recordOf("sound", 11, text(esh + u32(1) + recordOf("file", 4, text("wind.wav"))));
    testsupport::WarningCapture warnings;
    // Class index 0 is unknown and 1 is Recorder. Slot 2 gets its name only if the skip over slot
    // 1 ends on the exact byte where its block does.
    ASSERT_TRUE(read(chunkOf({"AmbientThing", "Recorder"}, {{0, nested}, {1, named}})));
    EXPECT_EQ(world->table()[1].entity, world->getNullEntity());
    ASSERT_NE(world->table()[2].entity, world->getNullEntity());
    EXPECT_EQ(std::string(world->table()[2].entity->displayName.c_str()), "kept");
}

TEST_F(EntityChunkTest, versionTwoTakesTheLiveCountFromTheSizeAndVersionOneSkipsOldNames) {
    // The live argument of 0 never reaches a version 2 chunk; the size of 2 stands for one slot
    // besides slot 0.
    ASSERT_TRUE(read(handMade({"Recorder"}, 2, 0, 0, {{0, 3, 0}}, 2)));
    EXPECT_EQ(world->table()[1].entity->getHandle(), (EntityHandle{1, 3}));
    // The serial differs from the one before, so the check cannot pass on the entity left by the
    // first read.
    ASSERT_TRUE(read(handMade({"Recorder"}, 2, 0, 0, {{0, 4, 0}}, 1)));
    EXPECT_EQ(world->table()[1].entity->getHandle(), (EntityHandle{1, 4}));
}

TEST_F(EntityChunkTest, templatesAreAppliedOnlyForMissionsAndReadOncePerFile) {
    Recorder* source = Recorder::make();
    source->displayName = "Templ";
    writeTemplate("entities/t.ent", *source);
    source->remove();
    // The entities carry the template's path but keep their own default name, so the name shows
    // whether the template was applied.
    for (int i = 0; i < 2; ++i) Recorder::make()->entPath = "entities/t.ent";
    const std::string bytes = chunk();
    // Finds the first slot holding one of the two entities, as the template's source used an
    // earlier one; the second follows directly after it.
    const std::size_t first = world->table()[2].entity != world->getNullEntity() ? 2 : 3;

    ASSERT_TRUE(read(bytes, false));
    EXPECT_EQ(std::string(world->table()[first].entity->displayName.c_str()), "Object") << "no template for a save";

    // The counter keeps running from test to test, so just the difference over this one read is
    // meaningful.
    const std::int32_t opensBefore = entityfiles::templateFileOpens();
    ASSERT_TRUE(read(bytes, true));
    EXPECT_EQ(std::string(world->table()[first].entity->displayName.c_str()), "Templ");
    EXPECT_EQ(std::string(world->table()[first + 1].entity->displayName.c_str()), "Templ");
    EXPECT_EQ(entityfiles::templateFileOpens() - opensBefore, 1) << "the template is read once for the pass";
}

TEST_F(EntityChunkTest, aThreeSlotMissionReportsEachPhaseOnceAndNeverPastItsEnd) {
    const std::string three = handMade({"Recorder"}, 3, 2, 0, {{0, 1, 0}, {0, 1, 0}});
    RecordingStatus mission;
    BIStream in = over(three);
    ASSERT_TRUE(world->readEntities(in, true, mission));
    // Reading as a mission reports the end of one phase at 600 and the end of the last at 1000.
    // Writing, checked next, reports 600 alone.
    EXPECT_EQ(mission.reported, (std::vector<std::int32_t>{600, 1000}));

    RecordingStatus writing;
    written([&](BOStream& out) { ASSERT_TRUE(world->writeEntities(out, writing)); });
    EXPECT_EQ(writing.reported, (std::vector<std::int32_t>{600}));

    // A larger table counts past its live entities; progress still ends at 1000.
    const std::string wide = handMade({"Recorder"}, 5, 2, 0, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0xFFFF}, {0, 1, 0xFFFF}});
    RecordingStatus wideStatus;
    BIStream wideIn = over(wide);
    ASSERT_TRUE(world->readEntities(wideIn, true, wideStatus));
    // Four slots follow a live count of 2, so progress taken as slots over live entities would
    // reach double its range if it were not held back.
    for (std::int32_t value : wideStatus.reported) EXPECT_LE(value, 1000);
}

TEST_F(EntityChunkTest, slotsReadWhereTheyLieInMemoryGiveWhatThePlainReadsGive) {
    // Whole chunks, chunks cut at every byte and damaged ones, read from a
    // file held in memory and from one hiding it: the same verdict, stream,
    // table, entities and warnings.
    std::vector<EntityHandle> handles;
    for (int i = 0; i < 6; ++i) {
        // Two classes are mixed, LinkHack at 0 and 3 and Recorder elsewhere, so the chunk has
        // several class names. The two removals below put free slots among the live ones.
        Entity* e = i % 3 == 0 ? static_cast<Entity*>(LinkHack::createRegistered()) : Recorder::make();
        ASSERT_NE(e, nullptr);
        e->displayName = String(("thing " + std::to_string(i)).c_str());
        handles.push_back(e->getHandle());
    }
    handles[2].peek()->remove();
    handles[4].peek()->remove();
    world->flushDeletedEntities();
    const std::string whole = chunk();

    // Loads a file and turns everything observable into one string, so a single comparison covers
    // the verdict, stream state, position, warnings and table.
    const auto outcome = [this](File& file) {
        testsupport::WarningCapture warnings;
        Status status;
        BIStream in(true, &file);
        in.seek(0);
        std::string seen = world->readEntities(in, false, status) ? "read;" : "refused;";
        seen += std::to_string(in.state()) + ";";
        // The failure state is recorded first and cleared afterwards, so that the position can be
        // asked for even when the read broke off.
        in.clearState();
        seen += std::to_string(in.tell()) + ";" + std::to_string(warnings.count()) + ";";
        for (const EntityTableSlot& slot : world->table()) {
            seen += std::to_string(slot.nextFree) + "/" + std::to_string(slot.serial) + "/";
            if (slot.entity != world->getNullEntity()) {
                seen += std::string(slot.entity->className.c_str()) + ":" + slot.entity->displayName.c_str();
            }
            seen += ";";
        }
        Status writing;
        // Writing the loaded world out again brings in the entities' saved fields that the listing
        // above leaves out.
        return seen + "|" + written([&](BOStream& out) { world->writeEntities(out, writing); });
    };
    const auto compare = [&outcome](const std::string& bytes, const std::string& what) {
        Ref<RamFile> memory = makeRef<RamFile>();
        memory->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        Ref<HiddenRamFile> hidden = makeRef<HiddenRamFile>();
        hidden->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        const std::string fast = outcome(*memory);
        EXPECT_EQ(fast, outcome(*hidden)) << what;
        return fast;
    };
    // Two refusals would also compare equal, so the undamaged chunk must be seen to succeed as
    // well.
    EXPECT_EQ(compare(whole, "whole").substr(0, 5), "read;");
    // Every cut in the table's head and the first slots, then a sample of the rest.
    for (std::size_t length = 0; length < whole.size(); length += length < 160 ? 1 : 23) {
        compare(whole.substr(0, length), "cut at " + std::to_string(length));
    }
    // A fixed seed makes the same damage on each run, so a failing round can be repeated from its
    // number.
    std::mt19937 rng(52);
    for (int round = 0; round < 60; ++round) {
        std::string bytes = whole;
        for (std::uint32_t flips = 1 + rng() % 3; flips > 0; --flips) {
            // About three changes in four write a value from 0 to 7, which passes for a small
            // count, index or length and gets further into the reader than a random byte would.
            bytes[rng() % bytes.size()] = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 8);
        }
        compare(bytes, "damaged round " + std::to_string(round));
    }
}

}  // namespace
