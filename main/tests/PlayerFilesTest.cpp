// A run over an installed data tree: the saved game, the replay and the
// character a player makes land on drive C, and the data tree keeps every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "common/FrontEndState.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/actor/Actor.h"
#include "game/net/Client.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main_menu/HeadlessMission.h"
#include "std_app/tests/AppFixture.h"

namespace {

namespace fs = std::filesystem;

/// Every entry below the folder: a file's bytes, a folder's "<folder>".
std::map<std::string, std::string> treeOf(const fs::path& root) {
    // Keyed by the path relative to the root, so two snapshots can be compared entry by entry
    // whatever order the folders are walked in.
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[name] = "<folder>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        // An empty file inserts nothing and simply leaves an empty string.
        bytes << in.rdbuf();
        tree[name] = bytes.str();
    }
    return tree;
}

/// Takes write permission from everything below the folder, or gives it back.
void setWritable(const fs::path& root, bool writable) {
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Adds or removes the write bits alone; read and search permission stay, so treeOf can still
    // walk a locked tree.
    const fs::perm_options how = writable ? fs::perm_options::add : fs::perm_options::remove;
    // The iterator does not yield the root itself, so it is changed separately.
    fs::permissions(root, write, how);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        fs::permissions(entry.path(), write, how);
}

/// The first living actor of the World, or null.
Actor* anyActor() {
    // Slot 0 is passed over. A slot whose lookup gives null, or an entity of another kind, fails
    // the cast and the search goes on.
    for (std::size_t slot = 1; slot < theWorld->table().size(); ++slot) {
        if (auto* actor = dynamic_cast<Actor*>(theWorld->lookup(theWorld->handleOfSlot(slot)))) return actor;
    }
    return nullptr;
}

class PlayerFilesTest : public apptest::AppFixture {
protected:
    ~PlayerFilesTest() override {
        // The hook refers to the test's locals, so it must not outlive the test, even when the run
        // leaves by an exception.
        setFrontEndFrameHookForTests({});
        gameData().resetForTests();
        fileManager().resetForTests();
    }
};

TEST_F(PlayerFilesTest, aGameOverAReadOnlyDataTreeSavesRecordsAndMakesACharacterOnDriveC) {
    // Works on a copy, so the permission changes never touch the starter data itself.
    const fs::path data = drive.path() / "installed";
    fs::copy(QEL_STARTER_DATA, data, fs::copy_options::recursive);
    setWritable(data, false);
    const std::map<std::string, std::string> before = treeOf(data);

    bool saved = false;
    bool characterMade = false;
    setFrontEndFrameHookForTests([&](Client& client) {
        // Waits for tick 40 of the 120; a failed save is tried again on the next frame, a
        // successful one is not repeated.
        if (saved || theWorld->tickCount < 40) return;
        SaveHeader header;
        saved = theWorld->save(quickSavePath(), nullptr, &header, &client);
        if (Actor* actor = anyActor())
            characterMade = saveCharacterFile(String("user/char/Ann.chr"), actor->getHandle());
    });
    const std::string path = data.string();
    // argv points into path, which therefore has to live until programMain returns.
    const char* argv[] = {"qel",    "-path", path.c_str(), "-nosound", "-mission", "missions/outpost.mis",
                          "-ticks", "120"};
    programMain(makeArgumentList(static_cast<int>(std::size(argv)), argv));
    setFrontEndFrameHookForTests({});

    EXPECT_TRUE(saved);
    EXPECT_TRUE(characterMade);
    EXPECT_TRUE(drive.exists("quicksave.sav"));
    EXPECT_TRUE(drive.exists("replays/last.rep"));
    EXPECT_TRUE(drive.exists("user/char/Ann.chr"));
    EXPECT_TRUE(fs::is_directory(drive.path() / "user/save"));

    const std::map<std::string, std::string> after = treeOf(data);
    // Write permission comes back only after the second snapshot; without it the entries of the
    // copied folders could not be deleted.
    setWritable(data, true);
    for (const auto& [name, bytes] : after) {
        const auto was = before.find(name);
        EXPECT_TRUE(was != before.end()) << name << " was made in the data tree";
        if (was != before.end()) {
            EXPECT_TRUE(was->second == bytes) << name << " changed in the data tree";
        }
    }
    // The loop finds new and changed entries but not lost ones. When every name in after is also
    // in before, equal sizes prove that none is missing.
    EXPECT_EQ(after.size(), before.size()) << "an entry of the data tree went";
}

}  // namespace
