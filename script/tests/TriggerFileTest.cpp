// Trigger files: a saved list loads back whole and in order, and a damaged,
// foreign or oversized file or a failed save leaves things as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/file/CompressFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/stream/BOStream.h"
#include "game/world/tests/WorldFixture.h"
#include "script/TriggerFile.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

// Turns a trigger into the bytes a save would hold, so two triggers can be compared whole. The
// stream's scope ends before the text is read, so the stream is done with the file by then. The
// length is passed on because a record holds zero bytes, at which a plain C string would end.
std::string recordOf(Trigger& trigger) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        EXPECT_TRUE(trigger.write(out));
    }
    return std::string(file->text().c_str(), file->text().length());
}

// Comparing these lists covers names, timing, properties and order at once, since a difference in
// any written field changes the bytes.
std::vector<std::string> recordsOf(const TriggerManager& manager) {
    std::vector<std::string> records;
    for (Trigger* trigger : manager.getTriggers()) records.push_back(recordOf(*trigger));
    return records;
}

/// The list's bytes framed as a trigger file: the length, then the compressed file.
std::string framed(const std::string& list) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream head(true, file.get());
        // Only the first of the file's two length words is written here; the second comes with the
        // compressed file.
        head.writeUInt(static_cast<std::uint32_t>(list.size()));
    }
    Ref<CompressFile> deflating = makeRef<CompressFile>();
    EXPECT_TRUE(deflating->open(file.get()));
    deflating->write(list.data(), static_cast<std::int32_t>(list.size()));
    // Closing finishes the compressed data, so the text must not be read before it.
    EXPECT_TRUE(deflating->close());
    return std::string(file->text().c_str(), file->text().length());
}

// The names are compared apart from the records because a mismatch in them is readable, while one
// in raw bytes is not.
std::vector<std::string> namesOf(const TriggerManager& manager) {
    std::vector<std::string> names;
    for (Trigger* trigger : manager.getTriggers()) names.emplace_back(trigger->getName().c_str());
    return names;
}

class TriggerFileTest : public testing::Test {
protected:
    TriggerFileTest() {
        // The registry is shared between tests: fill walks it, so it has to be filled before a
        // test body runs, and the destructor empties it again.
        registerTriggerProperties();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
    }
    ~TriggerFileTest() override {
        fileManager().resetForTests();
        clearTriggerPropertyRegistry();
    }

    /// Two triggers named for the list's tests, then one trigger per
    /// registered class holding a fresh instance of it, with varied timing.
    void fill(TriggerManager& manager, const char* prefix) {
        // The index sets everything that varies. With prefix "t", index 6 gives "t6", an interval
        // of 0.5 + 2 = 2.5, repeating on, and blocking if its property is an action; index 5 gives
        // "t5", 1.5, and neither of the two.
        int index = 0;
        for (const auto& prototype : triggerPropertyRegistry()) {
            auto* trigger = new Trigger();
            trigger->setName(String((std::string(prefix) + std::to_string(index)).c_str()));
            trigger->setCheckInterval(0.5f + static_cast<float>(index % 4));
            trigger->setRepeating(index % 2 == 0);
            // The prototype stays with the registry, and the trigger is given a clone of its own.
            TriggerProperty* property = prototype->clone();
            if (property->isAction()) property->setBlocking(index % 3 == 0);
            trigger->addProperty(property);
            manager.add(trigger);
            ++index;
        }
    }

    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
};

TEST_F(TriggerFileTest, savingThenLoadingGivesBackEveryTriggerInOrderWithOneOfEveryClass) {
    TriggerManager saved;
    fill(saved, "t");
    // Guards against an empty or thin registry, with which the comparisons below would pass while
    // proving little.
    ASSERT_GT(saved.getTriggers().size(), 60u);
    std::filesystem::create_directories(drive.path() / "editor/triggers");
    ASSERT_TRUE(triggerfile::save(String("editor/triggers/all.trg"), saved));

    TriggerManager loaded;
    // The target already holds triggers under other names, so a load that appended to the list, or
    // left it alone, would fail the name check.
    fill(loaded, "old");
    ASSERT_TRUE(triggerfile::load(String("editor/triggers/all.trg"), loaded));
    EXPECT_EQ(namesOf(loaded), namesOf(saved));
    EXPECT_EQ(recordsOf(loaded), recordsOf(saved));
    EXPECT_EQ(warnings.count(), 0u);

    const std::string bytes = drive.read("editor/triggers/all.trg");
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), bytes.substr(4, 4)) << "both length words hold the list's length";
}

TEST_F(TriggerFileTest, aDamagedForeignOrOversizedFileKeepsTheListAndWarnsWithThePath) {
    TriggerManager source;
    fill(source, "s");
    String good;
    // Encoding yields the file's bytes in memory, and the cases below each spoil a copy of them in
    // one way.
    ASSERT_TRUE(triggerfile::encode(source, good));
    const std::string whole(good.c_str(), good.length());

    // A foreign body: framed and compressed as a save would, but no trigger list.
    const std::string foreign = framed("<NotTriggers> and then some bytes");
    std::string oversized = whole;
    // One byte above the limit is the smallest length that has to be refused.
    const std::uint32_t huge = triggerfile::kMaxListBytes + 1;
    // Both words get the same value, low byte first, so the file cannot be refused merely because
    // its words disagree.
    for (int i = 0; i < 4; ++i) {
        oversized[i] = static_cast<char>((huge >> (8 * i)) & 0xFF);
        oversized[4 + i] = static_cast<char>((huge >> (8 * i)) & 0xFF);
    }
    std::string disagreeing = whole;
    // Only the lowest byte of the first word changes, which leaves the second word and the
    // compressed data as they were.
    disagreeing[0] = static_cast<char>(disagreeing[0] + 1);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"foreign body", foreign},
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"oversized", oversized},
        {"length words disagree", disagreeing},
        {"not compressed", std::string(8, '\0') + "plain text"},
        {"empty", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.write("editor/triggers/bad.trg", c.bytes);
        TriggerManager manager;
        fill(manager, "keep");
        // The records are taken just before the load and compared just after it, so even a list
        // emptied and half refilled would show.
        const std::vector<std::string> before = recordsOf(manager);
        warnings.clear();
        EXPECT_FALSE(triggerfile::load(String("editor/triggers/bad.trg"), manager));
        EXPECT_EQ(recordsOf(manager), before);
        // Exactly one warning is expected for each bad file, so a failure must not be reported
        // again at another level.
        ASSERT_EQ(warnings.count(), 1u);
        EXPECT_TRUE(warnings.contains("editor/triggers/bad.trg"));
    }
}

TEST_F(TriggerFileTest, aMissingFileWarnsAsForReadAndKeepsTheList) {
    TriggerManager manager;
    fill(manager, "keep");
    const std::vector<std::string> before = recordsOf(manager);
    EXPECT_FALSE(triggerfile::load(String("editor/triggers/none.trg"), manager));
    EXPECT_EQ(recordsOf(manager), before);
    // The wording is part of the test, so a change to the message has to be made here too.
    EXPECT_TRUE(warnings.contains("Failed to open trigger file (editor/triggers/none.trg) for read"));
    EXPECT_TRUE(warnings.contains("script/wtrigger_menu"));
}

TEST_F(TriggerFileTest, aSaveThatCannotBeWrittenWarnsAndKeepsWhatWasThere) {
    // Permissions do not stop root: a file where a folder should be, and a
    // folder where the file should be, stop everyone.
    drive.write("editor/plain", "a file, not a folder");
    drive.write("editor/triggers/taken.trg/inside", "kept");
    TriggerManager manager;
    fill(manager, "new");
    for (const char* path : {"editor/plain/x.trg", "editor/triggers/taken.trg"}) {
        SCOPED_TRACE(path);
        warnings.clear();
        EXPECT_FALSE(triggerfile::save(String(path), manager));
        EXPECT_TRUE(warnings.contains(path));
    }
    // The contents are read back after both attempts, so a save that removed or emptied what stood
    // in its way would be caught.
    EXPECT_EQ(drive.read("editor/plain"), "a file, not a folder");
    EXPECT_EQ(drive.read("editor/triggers/taken.trg/inside"), "kept");
}

}  // namespace
