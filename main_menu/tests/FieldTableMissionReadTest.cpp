// Missions read with the classes' field tables give the World that reads
// through their field lists give: every mission of the starter data and a
// generated mission of 10,000 entities write back the same bytes either
// way, and every entity has the same values in every field.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFieldTable.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/net/Client.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataReads.h"

namespace {

// Reads the same mission twice, once with field tables switched off and once with them on, and
// requires both Worlds to come out alike. Each read is reduced to a ReadWorld of plain strings, so
// the results can be compared after the Worlds themselves are gone. The read through the field
// lists is the reference; the generated mission is also held against the bytes it was read from.
// The table switch is static state shared by all tests, so it has to be set before a read and put
// back on after it.
class FieldTableMissionReadTest : public StarterDataReadTest {
protected:
    // Runs also when an ASSERT ends a test early, so later tests start with the tables on.
    ~FieldTableMissionReadTest() override { EntityFieldTable::setEnabled(true); }

    /// What a read left: the World written back, and each entity's block and values, by slot.
    struct ReadWorld {
        std::string written;
        std::vector<std::string> entities;
        std::size_t tabled = 0;
    };

    // Takes a plain function pointer, so the lambdas passed in must capture nothing. The string is
    // built with its length, which keeps any zero bytes in the output.
    static std::string streamed(bool (*write)(EntityStreamStruct&, BOStream&), EntityStreamStruct& object) {
        Ref<StringFile> out = makeRef<StringFile>();
        BOStream stream(true, out.get());
        EXPECT_TRUE(write(object, stream));
        return std::string(out->text().c_str(), out->text().length());
    }

    static ReadWorld whatWasRead(World& world) {
        ReadWorld read;
        Ref<StringFile> out = makeRef<StringFile>();
        EXPECT_TRUE(world.writeWorldFile(out.get(), nullptr, nullptr, nullptr));
        read.written.assign(out->text().c_str(), out->text().length());
        // Slot 0 is left out, and slots that look up to the null entity are skipped. Positions in
        // entities therefore count the entities found, not slots: with only slots 1 and 3 filled,
        // slot 3 becomes entry 1.
        for (std::size_t i = 1; i < world.table().size(); ++i) {
            Entity* entity = world.lookup(world.handleOfSlot(i));
            if (entity == world.getNullEntity()) continue;
            if (entity->fieldTable() != nullptr) ++read.tabled;
            read.entities.push_back(
                streamed([](EntityStreamStruct& o, BOStream& s) { return o.writeStream(s, false); }, *entity) + "|" +
                streamed([](EntityStreamStruct& o, BOStream& s) { return EntityStream::runValueWrite(o, s); },
                         *entity));
        }
        return read;
    }

    // Stops at the first entity that differs, so one fault doesn't bring thousands of failures.
    // The ASSERT leaves only this function; the calling test goes on.
    static void expectSameRead(const ReadWorld& got, const ReadWorld& expected) {
        EXPECT_TRUE(got.written == expected.written) << "the World wrote other bytes";
        ASSERT_EQ(got.entities.size(), expected.entities.size());
        for (std::size_t i = 0; i < got.entities.size(); ++i) {
            if (got.entities[i] != expected.entities[i]) {
                ADD_FAILURE() << "entity " << i << " has other values";
                return;
            }
        }
    }
};

TEST_F(FieldTableMissionReadTest, everyStarterMissionReadsAsThroughTheFieldLists) {
    const std::vector<std::string> paths = starterMissionPaths();
    ASSERT_GE(paths.size(), 10u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ReadWorld byTable[2];
        // Pass 0 reads with the tables off and fills the reference, pass 1 reads with them on.
        for (int tables = 0; tables < 2; ++tables) {
            EntityFieldTable::setEnabled(tables == 1);
            const menutest::RunWorld run;
            Client client;
            theWorld->loadMission(String(path.c_str()), true, nullptr, &client);
            byTable[tables] = whatWasRead(*theWorld);
        }
        EntityFieldTable::setEnabled(true);
        // Two empty results would compare equal, so an empty reference must fail here.
        ASSERT_FALSE(byTable[0].written.empty());
        expectSameRead(byTable[1], byTable[0]);
    }
}

TEST_F(FieldTableMissionReadTest, aGeneratedMissionOfTenThousandEntitiesReadsAsThroughTheFieldLists) {
    std::string bytes;
    {
        World made;
        const CurrentWorld current(&made);
        missiongen::Options options;
        options.entities = 10000;
        const String text = missiongen::missionBytes(made, options);
        // Copied out because the text and its World end with this block, while both reads below
        // need the bytes.
        bytes.assign(text.c_str(), text.length());
        missiongen::removeAllEntities(made);
    }
    ASSERT_FALSE(bytes.empty());
    const auto readWith = [&bytes](bool tables) {
        EntityFieldTable::setEnabled(tables);
        const menutest::RunWorld run;
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_TRUE(theWorld->readWorldFile(file.get(), true, nullptr, nullptr));
        ReadWorld read = whatWasRead(*theWorld);
        // Must follow whatWasRead, which needs the entities still in the World.
        missiongen::removeAllEntities(*theWorld);
        EntityFieldTable::setEnabled(true);
        return read;
    };
    const ReadWorld plain = readWith(false);
    EXPECT_TRUE(plain.written == bytes) << "read and written back unchanged";
    ASSERT_EQ(plain.entities.size(), 10000u);
    // The generated entities are of a class with a table: the table read them.
    EXPECT_EQ(plain.tabled, 10000u);
    expectSameRead(readWith(true), plain);
}

}  // namespace
