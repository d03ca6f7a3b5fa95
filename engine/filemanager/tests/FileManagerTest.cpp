/*
 * Checks the engine's file manager against real files: first its static path functions on plain
 * text, then the device list through reads, writes, listings and mounts. A fixture makes one
 * temporary folder both drive C and the current folder, so a file laid down through the drive can
 * be reached by a search entry or by a "/c:/" path. Tests typically write loose files and zip
 * archives, set the search path, and then compare what the manager serves with what lies on disk.
 * The manager is one object shared by the whole program, so the fixture resets it before and after
 * a test. Saves must be committed before the disk is read back, since readers see the old contents
 * until then.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/file/win32/Win32FileDevice.h"
#include "engine/file/zip/ZipFileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "platform/fs/Fs.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"
#include "tests/support/ZipWriter.h"

namespace {

namespace fs = std::filesystem;

// Goes by the stored length, so a zero byte inside the string would show up in a comparison
// instead of cutting it short.
std::string text(const String& s) { return std::string(s.c_str(), s.length()); }

std::vector<std::string> texts(const std::vector<String>& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.push_back(text(s));
    return out;
}

// Members alternate between stored (method 0) and deflated (method 8), starting with stored, so an
// archive of two or more members has both kinds read back.
std::string archive(std::initializer_list<std::pair<const char*, const char*>> members) {
    testsupport::ZipWriter zip;
    bool deflate = false;
    for (const auto& [name, data] : members) {
        zip.add(name, data, deflate ? 8 : 0);
        deflate = !deflate;
    }
    return zip.bytes();
}

// Drive C and the current folder at one fresh folder; the manager empty.
class FileManagerTest : public ::testing::Test {
protected:
    // The manager outlives the fixture, so devices left by an earlier test would otherwise answer
    // this one's opens.
    void SetUp() override { manager.resetForTests(); }
    void TearDown() override { manager.resetForTests(); }

    // The bytes the manager serves for a path, or "<none>".
    std::string contents(const char* path) {
        // Mode 1 opens for reading. The Ref adopts the one reference that open hands out, so the
        // file is released when this returns.
        const Ref<File> file = manager.openRef(String(path), 1);
        // The marker keeps a missing file apart from an empty one, which gives "".
        return file ? testsupport::readRest(*file) : std::string("<none>");
    }
    // The class names stand in device order, which is also the order in which the manager tries
    // the devices.
    std::vector<std::string> deviceClasses() const {
        std::vector<FileDevice*> list;
        manager.listDevices(list);
        std::vector<std::string> out;
        for (FileDevice* device : list) out.push_back(text(device->className()));
        return out;
    }
    std::vector<std::string> deviceRoots() const {
        std::vector<FileDevice*> list;
        manager.listDevices(list);
        std::vector<std::string> out;
        for (FileDevice* device : list) {
            // Archive devices have no folder root and are skipped, so this list can be shorter
            // than deviceClasses().
            if (auto* folder = dynamic_cast<Win32FileDevice*>(device)) out.push_back(text(folder->root()));
        }
        return out;
    }
    // Ends in '/' because the folder devices keep their roots that way.
    std::string current() const { return drive.path().string() + "/"; }

    // Must stay ahead of the current folder scope below: members are built in this order, so the
    // scope can use the path, and destroyed in reverse, so the folder outlasts the scope.
    testsupport::TempDrive drive;
    testsupport::CurrentFolderScope here{drive.path()};
    FileManager& manager = fileManager();
};

// Only a doubled separator at the very start keeps its backslashes; later ones turn into '/'. A
// bare "c:" still gains the leading '/' that makes it absolute, and text already in normal form
// comes back unchanged.
TEST(FileManagerPathTest, normalisePath) {
    const struct {
        const char* path;
        const char* normal;
    } cases[] = {
        {"d:\\x\\y.txt", "/d:/x/y.txt"},
        {"a\\b", "a/b"},
        {"c:\\data\\x.cfg", "/c:/data/x.cfg"},
        {"\\\\host\\share\\x", "\\\\host/share/x"},
        {"gui\\a.png", "gui/a.png"},
        {"/c:/qel.cfg", "/c:/qel.cfg"},
        {"c:", "/c:"},
        {"\\x", "/x"},
        {"", ""},
        {"x", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(FileManager::normalisePath(String(c.path))), c.normal) << c.path;
}

// The outputs start as "<untouched>" to tell an output that was not set from one set to empty:
// "name." has a dot and sets an empty extension, while "dir.ext/file" has its dot in the folder
// and sets none. The empty path is the exception that clears all three.
TEST(FileManagerPathTest, splitPathSetsOnlyTheOutputsThePathHas) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    } cases[] = {
        {"gui/back/title.png", "gui/back", "title", "png"},
        {"dir.ext/file", "dir.ext", "file", "<untouched>"},
        {".cfg", "<untouched>", "", "cfg"},
        {"title.png", "<untouched>", "title", "png"},
        {"a\\b\\c.tar.gz", "a\\b", "c.tar", "gz"},
        {"folder/", "folder", "", "<untouched>"},
        {"/c:/qel.cfg", "/c:", "qel", "cfg"},
        {"name.", "<untouched>", "name", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        String folder("<untouched>"), name("<untouched>"), extension("<untouched>");
        FileManager::splitPath(String(c.path), &folder, &name, &extension);
        EXPECT_EQ(text(folder), c.folder) << c.path;
        EXPECT_EQ(text(name), c.name) << c.path;
        EXPECT_EQ(text(extension), c.extension) << c.path;
    }
    // A null output is skipped without disturbing the others.
    String name;
    FileManager::splitPath(String("x/y.z"), nullptr, &name, nullptr);
    EXPECT_EQ(text(name), "y");
}

// Either separator at the end of the folder counts, so "user\" gets no extra '/'. The dot is added
// only when a non-empty extension lacks it: "sav" and ".sav" give the same path, and an empty one
// leaves no trailing dot.
TEST(FileManagerPathTest, makePath) {
    const struct {
        const char* folder;
        const char* name;
        const char* extension;
        const char* path;
    } cases[] = {
        {"user", "save1", "sav", "user/save1.sav"},
        {"user", "save1", ".sav", "user/save1.sav"},
        {"", "save1", "sav", "save1.sav"},
        {"user/", "save1", "sav", "user/save1.sav"},
        {"user\\", "save1", "", "user\\save1"},
        {"disc", "core", "", "disc/core"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(FileManager::makePath(String(c.folder), String(c.name), String(c.extension))), c.path)
            << c.folder << " " << c.name << " " << c.extension;
    }
}

TEST_F(FileManagerTest, searchPathPrecedenceCountsEachFoldersArchives) {
    drive.write("a/both.txt", "loose a");
    drive.write("b/both.txt", "loose b");
    drive.write("a/data.qel", archive({{"packed.txt", "archive a"}, {"shadowed.txt", "archive a"}}));
    drive.write("b/packed.txt", "loose b");
    drive.write("a/shadowed.txt", "loose a");
    drive.write("b/only.txt", "loose b");
    manager.setSearchPath(String("a;b"));
    // Folder a brings two devices and folder b one, since b holds no archive.
    EXPECT_EQ(deviceClasses(), (std::vector<std::string>{"Win32FileDevice", "ZipFileDevice", "Win32FileDevice"}));
    EXPECT_EQ(contents("both.txt"), "loose a");
    // a's archives come before b's loose files ...
    EXPECT_EQ(contents("packed.txt"), "archive a");
    // ... and after a's own loose files.
    EXPECT_EQ(contents("shadowed.txt"), "loose a");
    EXPECT_EQ(contents("only.txt"), "loose b");
    EXPECT_EQ(contents("nowhere.txt"), "<none>");
}

// Plain byte order would put "B.qel" before "a.QEL", because capitals sort first; ignoring case, a
// comes first and its x.txt wins. The broken c.qel and the folder d.qel match the pattern but must
// not spoil the archives that do open.
TEST_F(FileManagerTest, archivesOfAFolderAreTakenInNameOrderIgnoringCase) {
    drive.write("core/B.qel", archive({{"x.txt", "from B"}}));
    drive.write("core/a.QEL", archive({{"x.txt", "from a"}, {"GUI\\Title.PNG", "title"}}));
    drive.write("core/c.qel", "not a zip archive");
    drive.write("core/d.qel/inner.txt", "a folder, not an archive");
    manager.setSearchPath(String("core"));
    EXPECT_EQ(contents("x.txt"), "from a");
    EXPECT_EQ(contents("GUI/TITLE.PNG"), "title");
    EXPECT_EQ(contents("gui\\title.png"), "title");
    std::vector<FileDevice*> list;
    manager.listDevices(list);
    // One folder device and one archive device: the archives of a folder share a single device.
    ASSERT_EQ(list.size(), 2u);
    // The count is 1 member from B.qel plus 2 from a.QEL. The x.txt that loses is still held,
    // merely found second.
    EXPECT_EQ(static_cast<ZipFileDevice*>(list[1])->members().size(), 3u);
}

TEST_F(FileManagerTest, looseNamesAreFoundWithoutRegardToCase) {
    drive.write("core/Data/Gui/Title.PNG", "title");
    manager.setSearchPath(String("core"));
    EXPECT_EQ(contents("data/gui/title.png"), "title");
    EXPECT_EQ(contents("DATA\\GUI\\TITLE.PNG"), "title");
    EXPECT_TRUE(manager.exists(String("dAtA/gUi/tItLe.pNg")));
    {
        // The written path differs in case from the folders on disk. The save has to land in the
        // existing Data/Gui and not beside it in a new DATA/GUI.
        const Ref<File> file = manager.openRef(String("DATA/GUI/new.txt"), 2);
        ASSERT_TRUE(file);
        file->write("n", 1);
        EXPECT_TRUE(file->commit());
    }
    EXPECT_EQ(drive.read("core/Data/Gui/new.txt"), "n");
}

// A write is settled by the first folder device alone. If it fell through, a save could quietly
// overwrite a later folder's file of the same name, so each refusal must return null, warn with
// the path and leave that later file as it was.
TEST_F(FileManagerTest, aWriteTheFirstFolderRefusesFailsAndNeverLandsInALaterFolder) {
    testsupport::TempDir outside;
    drive.write("a/own.txt", "a");
    drive.write("b/existing.txt", "old");
    drive.write("b/sub/existing.txt", "old");
    drive.write("b/away/existing.txt", "old");
    // Seen from folder a, "away" looks like an ordinary sub-folder, but files opened in it would
    // lie outside the device's root.
    fs::create_symlink(outside.path(), drive.path() / "a/away");
    const struct {
        const char* search;
        const char* path;
        const char* later;       // the later folder's file ...
        const char* laterHolds;  // ... as it must stay
    } cases[] = {
        {"missing;b", "out.txt", "b/out.txt", "<none>"},             // the first folder is missing
        {"missing;b", "existing.txt", "b/existing.txt", "old"},      // ... and the later one has the file
        {"a;b", "sub/existing.txt", "b/sub/existing.txt", "old"},    // the first folder lacks the sub-folder
        {"a;b", "away/existing.txt", "b/away/existing.txt", "old"},  // its link leads out of it
    };
    for (const auto& c : cases) {
        manager.setSearchPath(String(c.search));
        for (const std::int32_t mode : {2, 3, 4}) {
            // A fresh capture for each mode, so a warning from one open cannot satisfy the check
            // for the next.
            testsupport::WarningCapture warnings;
            EXPECT_FALSE(manager.openRef(String(c.path), mode)) << c.search << " " << c.path << " mode " << mode;
            EXPECT_TRUE(warnings.contains("Could not write " + std::string(c.path))) << c.path;
        }
        EXPECT_EQ(fs::exists(drive.path() / c.later) ? drive.read(c.later) : std::string("<none>"), c.laterHolds)
            << c.path;
        EXPECT_FALSE(fs::exists(outside.path() / "existing.txt"));
    }
    // A refused write must not create the missing search folder either.
    EXPECT_FALSE(fs::exists(drive.path() / "missing"));
    // Reads still fall through to the later folder.
    manager.setSearchPath(String("missing;b"));
    EXPECT_EQ(contents("existing.txt"), "old");
}

// An archive device is passed over when writing, unlike a folder device that refuses, which ends
// the attempt.
TEST_F(FileManagerTest, writesGoToTheFirstFolderDevicePastArchives) {
    drive.write("b/existing.txt", "old");
    drive.write("b/data.qel", archive({{"member.txt", "packed"}}));
    manager.setSearchPath(String("b;missing"));
    {
        const Ref<File> file = manager.openRef(String("out.txt"), 2);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write("new", 3), 3);
        EXPECT_TRUE(file->commit());
    }
    EXPECT_EQ(drive.read("b/out.txt"), "new");
    EXPECT_FALSE(fs::exists(drive.path() / "missing"));

    // An archive device ahead of a folder device refuses the write.
    manager.resetForTests();
    // The temporary folder device lives until the end of this statement, long enough for its root
    // to be searched for archives.
    const auto zip = FileManager::makeArchiveDevice(makeRef<Win32FileDevice>(String("b")).get(), String("*.qel"));
    ASSERT_TRUE(zip);
    manager.addDevice(zip.get());
    // The list takes its own reference, so the device stays alive after the temporary Ref is gone.
    manager.addDevice(makeRef<Win32FileDevice>(String("b")).get());
    {
        const Ref<File> file = manager.openRef(String("member.txt"), 2);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write("loose", 5), 5);
        EXPECT_TRUE(file->commit());
    }
    EXPECT_EQ(drive.read("b/member.txt"), "loose");
    // Reads still follow device order, so the archive's member hides the loose file just written
    // behind it.
    EXPECT_EQ(contents("member.txt"), "packed");
}

// Links are followed before a write is judged: the target decides, not where the link lies.
// Reading has no such limit, and removing a link takes away the link and not its target.
TEST_F(FileManagerTest, writesNeverLeaveTheRootsThroughLinks) {
    testsupport::TempDir outside;
    outside.write("victim.txt", "untouched");
    drive.write("core/saves/own.txt", "own");
    drive.write("core/saves/sub/deep.txt", "deep");
    fs::create_symlink(outside.path() / "victim.txt", drive.path() / "core/saves/link.txt");
    fs::create_symlink(outside.path(), drive.path() / "core/saves/away");
    // The target does not exist yet, so a write through this link would create a file outside the
    // root; the check has to hold for links that lead nowhere too.
    fs::create_symlink(outside.path() / "none.txt", drive.path() / "core/saves/dangling.txt");
    fs::create_symlink(drive.path() / "core/saves/own.txt", drive.path() / "core/saves/near.txt");
    fs::create_symlink(drive.path() / "core/saves/sub", drive.path() / "core/saves/nearFolder");
    manager.setSearchPath(String("core"));

    // The last two paths name the same links by way of drive C, whose root is the fixture's
    // folder. The outside folder lies beyond that root as well.
    for (const char* path : {"saves/link.txt", "saves/away/victim.txt", "saves/away/new.txt", "saves/dangling.txt",
                             "/c:/core/saves/link.txt", "/c:/core/saves/away/new.txt"}) {
        for (const std::int32_t mode : {2, 3, 4}) {
            EXPECT_FALSE(manager.openRef(String(path), mode)) << path << " mode " << mode;
        }
        EXPECT_FALSE(manager.mayWrite(String(path))) << path;
    }
    EXPECT_FALSE(manager.makeFolder(String("saves/away/made")));
    EXPECT_FALSE(manager.remove(String("saves/away/victim.txt")));
    EXPECT_EQ(outside.read("victim.txt"), "untouched");
    EXPECT_FALSE(fs::exists(outside.path() / "new.txt"));
    EXPECT_FALSE(fs::exists(outside.path() / "none.txt"));
    EXPECT_FALSE(fs::exists(outside.path() / "made"));
    EXPECT_EQ(contents("saves/link.txt"), "untouched") << "reading through a link stays as it was";

    // Links that stay inside are written through, and a link itself may go.
    for (const char* path : {"saves/near.txt", "saves/nearFolder/deep.txt"}) {
        EXPECT_TRUE(manager.mayWrite(String(path))) << path;
        const Ref<File> file = manager.openRef(String(path), 2);
        ASSERT_TRUE(file) << path;
        EXPECT_EQ(file->write("new", 3), 3);
        EXPECT_TRUE(file->commit());
    }
    // The bytes are in the link's target, which shows the save went through the link.
    EXPECT_EQ(drive.read("core/saves/own.txt"), "new");
    EXPECT_EQ(drive.read("core/saves/sub/deep.txt"), "new");
    EXPECT_TRUE(manager.remove(String("saves/link.txt")));
    // Asks about the link itself; fs::exists would follow it and answer for the target.
    EXPECT_FALSE(fs::is_symlink(drive.path() / "core/saves/link.txt"));
    EXPECT_EQ(outside.read("victim.txt"), "untouched");
}

TEST_F(FileManagerTest, namesLongerThanTheHostTakesAreRefusedForWriting) {
    manager.setSearchPath(String("core"));
    // Makes the folder core, without which the writes below would be refused for a different
    // reason.
    drive.write("core/keep.txt", "");
    // Leaves room for the four bytes of ".sav", so the first name is exactly at the limit and the
    // one with the extra "x" is one byte over.
    const std::string longest(platform::kMaxNameBytes - 4, 'n');
    const String fits((longest + ".sav").c_str());
    const String tooLong((longest + "x.sav").c_str());
    EXPECT_TRUE(FileManager::nameFits(fits));
    EXPECT_FALSE(FileManager::nameFits(tooLong));
    // The long name sits in the middle here: the limit applies to the folders of a path as well as
    // to its last name.
    EXPECT_FALSE(FileManager::nameFits(String("saves/") + tooLong + String("/x")));
    EXPECT_TRUE(manager.mayWrite(fits));
    EXPECT_FALSE(manager.mayWrite(tooLong));
    EXPECT_FALSE(manager.openRef(tooLong, 2));
    EXPECT_FALSE(manager.makeFolder(tooLong));
    EXPECT_FALSE(manager.openRef(tooLong, 1));
    // A name at the exact limit must also get through a full save, which goes by way of a
    // temporary file beside it whose own name has to fit the host too.
    const Ref<File> file = manager.openRef(fits, 2);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->write("x", 1), 1);
    EXPECT_TRUE(file->commit());
}

// The same file name exists on drive C and in the first search folder, so the contents tell which
// of the two answered. An absolute path reaches drive C although no search entry names it.
TEST_F(FileManagerTest, driveCPathsBypassTheSearchPath) {
    testsupport::TempDir elsewhere;
    elsewhere.write("qel.cfg", "elsewhere");
    drive.write("qel.cfg", "drive c");
    manager.setSearchPath(String(elsewhere.path().c_str()) + ";core");
    EXPECT_EQ(contents("/c:/qel.cfg"), "drive c");
    EXPECT_EQ(contents("c:\\qel.cfg"), "drive c");
    EXPECT_EQ(contents("qel.cfg"), "elsewhere");
    {
        const Ref<File> file = manager.openRef(String("/c:/qel_log.txt"), 2);
        ASSERT_TRUE(file);
        file->write("log", 3);
        EXPECT_TRUE(file->commit());
    }
    EXPECT_EQ(drive.read("qel_log.txt"), "log");
    EXPECT_FALSE(fs::exists(elsewhere.path() / "qel_log.txt"));
}

TEST_F(FileManagerTest, searchEntriesAndTheirRoots) {
    manager.setSearchPath(String());
    // Empty text is one empty entry, the current folder, and not an empty list.
    EXPECT_EQ(texts(manager.searchEntries()), std::vector<std::string>{""});
    EXPECT_EQ(deviceRoots(), std::vector<std::string>{current()});
    EXPECT_EQ(deviceClasses().size(), 1u);

    drive.write("pack.qel", archive({{"x", "y"}}));
    manager.setSearchPath(String("a;;b\\"));
    EXPECT_EQ(text(manager.searchPath()), "a;;b\\");
    // An entry gets a '/' only when it does not already end in a separator, so "a" becomes "a/",
    // "b\" stays, and the empty one between them remains the current folder.
    EXPECT_EQ(texts(manager.searchEntries()), (std::vector<std::string>{"a/", "", "b\\"}));
    EXPECT_EQ(deviceRoots(), (std::vector<std::string>{current() + "a/", current(), current() + "b\\"}));
    // The archive lies in the current folder, so its device follows the second folder device.
    // Folders a and b do not exist but get their devices all the same.
    EXPECT_EQ(deviceClasses(),
              (std::vector<std::string>{"Win32FileDevice", "Win32FileDevice", "ZipFileDevice", "Win32FileDevice"}));

    // A drive letter, a leading '/' or a leading '\' makes an entry absolute: the current folder
    // is not put before it, and only the closing '/' is added.
    manager.setSearchPath(String("c:/data;/abs/olute;\\net"));
    EXPECT_EQ(deviceRoots(), (std::vector<std::string>{"c:/data/", "/abs/olute/", "\\net/"}));
}

TEST_F(FileManagerTest, aSecondMountReplacesTheFirst) {
    drive.write("core/base.txt", "base");
    drive.write("disc1/one.txt", "one");
    drive.write("disc1/pack.qel", archive({{"packed1.txt", "p1"}}));
    drive.write("disc2/two.txt", "two");
    manager.setSearchPath(String("core"));
    manager.mountFolder(String((drive.path() / "disc1").c_str()));
    // The mounted folder comes after the search folders, so files from the search path win over
    // mounted ones of the same name.
    EXPECT_EQ(deviceClasses(), (std::vector<std::string>{"Win32FileDevice", "Win32FileDevice", "ZipFileDevice"}));
    EXPECT_EQ(manager.mountedDevices().size(), 2u);
    EXPECT_EQ(contents("one.txt"), "one");
    EXPECT_EQ(contents("packed1.txt"), "p1");

    manager.mountFolder(String("disc2"));
    EXPECT_EQ(deviceClasses(), (std::vector<std::string>{"Win32FileDevice", "Win32FileDevice"}));
    // A relative folder is mounted under the name given, whereas the search entry "core" has the
    // current folder put before it.
    EXPECT_EQ(deviceRoots(), (std::vector<std::string>{current() + "core/", "disc2/"}));
    EXPECT_EQ(contents("one.txt"), "<none>");
    EXPECT_EQ(contents("packed1.txt"), "<none>");
    EXPECT_EQ(contents("two.txt"), "two");
    EXPECT_EQ(contents("base.txt"), "base");

    // A new search path drops the mounted folder with every other device.
    manager.setSearchPath(String("core"));
    EXPECT_TRUE(manager.mountedDevices().empty());
    EXPECT_EQ(contents("two.txt"), "<none>");
}

// The mounted list holds plain pointers that the device list keeps alive. Once a device is
// released, its entry there must go too, or the next mount would work on a dead pointer.
TEST_F(FileManagerTest, removingAMountedDeviceForgetsItAsMounted) {
    drive.write("disc/one.txt", "one");
    manager.mountFolder(String("disc"));
    ASSERT_EQ(manager.mountedDevices().size(), 1u);
    manager.removeDevice(manager.mountedDevices()[0]);
    EXPECT_TRUE(manager.mountedDevices().empty());
    manager.mountFolder(String("disc"));
    // No search path was set, so the one device is the new mount; a leftover of the first would
    // make two.
    EXPECT_EQ(deviceClasses().size(), 1u);
}

TEST_F(FileManagerTest, folderListingsGoDeviceByDeviceAndDropShadowedNames) {
    drive.write("a/list/same.txt", "a");
    drive.write("a/list/Zeta.txt", "a");
    drive.write("a/list/alpha.txt", "a");
    drive.write("b/list/SAME.TXT", "b");
    drive.write("b/list/beta/x", "b");
    drive.write("b/list/Aardvark.txt", "b");
    drive.write("a/pack.qel", archive({{"list/packed.txt", "p"}}));
    manager.setSearchPath(String("a;b;missing"));
    FolderListing listing;
    // The folder is asked for in capitals, and the third search folder is missing; neither stops
    // the listing, since one device that can list it is enough.
    ASSERT_TRUE(manager.getFolder(String("LIST"), listing));
    // Folder a's entries, then b's; b's SAME.TXT is the one a's same.txt hides from every open.
    EXPECT_EQ(texts(listing.names),
              (std::vector<std::string>{"alpha.txt", "same.txt", "Zeta.txt", "Aardvark.txt", "beta"}));
    EXPECT_EQ(contents("list/SAME.TXT"), "a");
    EXPECT_EQ(texts(listing.folders), std::vector<std::string>{"beta"});
    ASSERT_EQ(listing.infos.size(), 5u);
    // The infos run parallel to the names: index 4 is the folder beta, index 3 the file
    // Aardvark.txt.
    EXPECT_TRUE(listing.infos[4].isFolder());
    EXPECT_FALSE(listing.infos[3].isFolder());

    FolderListing drives;
    ASSERT_TRUE(manager.getFolder(String("/"), drives));
    // Several devices can list the drives under "/", but a name already listed is dropped, so C:
    // appears once among the names and once among the folders.
    EXPECT_EQ(std::count(drives.names.begin(), drives.names.end(), String("C:")), 1);
    EXPECT_EQ(std::count(drives.folders.begin(), drives.folders.end(), String("C:")), 1);

    FolderListing none;
    EXPECT_FALSE(manager.getFolder(String("nowhere"), none));
    EXPECT_EQ(none.size(), 0u);
}

// The count is summed over the devices: one leftover in a and one in b give 2, while the finished
// save beside them stays.
TEST_F(FileManagerTest, staleSaveFilesGoFromTheFolderOfEveryDevice) {
    drive.write("a/saves/.x.sav.qel-tmp-Ab12Cd", "crash");
    drive.write("b/saves/.y.sav.qel-tmp-Ab12Cd", "crash");
    drive.write("b/saves/kept.sav", "data");
    drive.write("tmp/.z.txt.qel-tmp-Ab12Cd", "crash");
    manager.setSearchPath(String("a;b"));
    EXPECT_EQ(manager.removeStaleSaves(String("saves")), 2);
    EXPECT_EQ(contents("saves/kept.sav"), "data");
    EXPECT_FALSE(fs::exists(drive.path() / "a/saves/.x.sav.qel-tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(drive.path() / "b/saves/.y.sav.qel-tmp-Ab12Cd"));
    // Drive C's folder can be named directly, with a closing '/'. The file is counted once, and a
    // second call finds nothing left.
    EXPECT_EQ(manager.removeStaleSaves(String("/c:/tmp/")), 1);
    EXPECT_EQ(manager.removeStaleSaves(String("/c:/tmp/")), 0);
}

// Drive C is the fixture's folder, the data tree "data" below it.
TEST_F(FileManagerTest, aPlayersFilesAreWrittenOnDriveCAndReadFromThereFirst) {
    struct Case {
        const char* path;
        const char* onDriveC;
    };
    const Case written[] = {
        {"replays/last.rep", "replays/last.rep"},
        {"user/char/Ann.chr", "user/char/Ann.chr"},
        {"User\\Save\\one.sav", "User/Save/one.sav"},
    };
    drive.write("data/missions/old.mis", "mission");
    manager.setSearchPath(String("data"));
    for (const Case& c : written) {
        SCOPED_TRACE(c.path);
        // Opening to write does not make missing folders, so the parent has to be there first.
        fs::create_directories((drive.path() / c.onDriveC).parent_path());
        const Ref<File> file = manager.openRef(String(c.path), 2);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write("made", 4), 4);
        EXPECT_TRUE(file->commit());
        EXPECT_EQ(drive.read(c.onDriveC), "made");
    }
    EXPECT_TRUE(manager.makeFolder(String("user/new")));
    EXPECT_TRUE(fs::is_directory(drive.path() / "user/new"));
    EXPECT_FALSE(fs::exists(drive.path() / "data/user"));
    EXPECT_FALSE(fs::exists(drive.path() / "data/replays"));
    EXPECT_FALSE(fs::exists(drive.path() / "data/User"));

    // A file the data tree brings is read, listed after drive C's, and never removed.
    drive.write("data/user/char/Bob.chr", "shipped");
    drive.write("data/user/char/Ann.chr", "shipped");
    EXPECT_EQ(contents("user/char/Bob.chr"), "shipped");
    EXPECT_EQ(contents("user/char/Ann.chr"), "made");
    FolderListing listing;
    ASSERT_TRUE(manager.getFolder(String("user/char"), listing));
    // Ann.chr exists in both places and is listed once, as drive C's; Bob.chr is known only to the
    // data tree and follows.
    EXPECT_EQ(texts(listing.names), (std::vector<std::string>{"Ann.chr", "Bob.chr"}));
    // Removal looks on drive C alone for a player's path, and Bob.chr is not there, so the call
    // fails although the file can be read.
    EXPECT_FALSE(manager.remove(String("user/char/Bob.chr")));
    EXPECT_EQ(drive.read("data/user/char/Bob.chr"), "shipped");

    // Other files still belong to the first search folder.
    {
        const Ref<File> file = manager.openRef(String("missions/new.mis"), 2);
        ASSERT_TRUE(file);
        // A commit with nothing written still puts an empty file in place.
        EXPECT_TRUE(file->commit());
    }
    EXPECT_TRUE(fs::exists(drive.path() / "data/missions/new.mis"));
    // Only relative paths count, so a drive path is not a player's path even when it leads into
    // the same folder; and the first folder's whole name must match, which "users" does not.
    EXPECT_FALSE(FileManager::isPlayerPath(String("/c:/user/x")));
    EXPECT_FALSE(FileManager::isPlayerPath(String("users/x")));
}

// Search folder a does not exist, so these calls have to be answered by b. Making a folder moves
// on to the next device when one fails, unlike opening a file to write, which stops at the first
// folder.
TEST_F(FileManagerTest, statExistsRemoveAndMakeFolderTakeTheFirstDeviceThatSucceeds) {
    drive.write("b/sub/x.txt", "x");
    manager.setSearchPath(String("a;b"));
    FileInfo info;
    ASSERT_TRUE(manager.stat(String("sub"), info));
    EXPECT_TRUE(info.isFolder());
    EXPECT_TRUE(manager.exists(String("sub\\x.txt")));
    EXPECT_FALSE(manager.exists(String("sub/y.txt")));
    EXPECT_TRUE(manager.remove(String("sub\\X.TXT")));
    EXPECT_FALSE(fs::exists(drive.path() / "b/sub/x.txt"));
    EXPECT_FALSE(manager.remove(String("sub/x.txt")));
    // Folder a is missing, so the folder is made in b.
    EXPECT_TRUE(manager.makeFolder(String("sub\\made")));
    EXPECT_TRUE(fs::is_directory(drive.path() / "b/sub/made"));
    EXPECT_FALSE(manager.exists(String("../escape")));
}

TEST_F(FileManagerTest, fullAndRelativePaths) {
    drive.write("core/gui/x.png", "x");
    drive.write("core2/y.txt", "y");
    manager.setSearchPath(String("mods;core"));
    EXPECT_EQ(text(manager.fullPath(String("gui/x.png"))), "c:/core/gui/x.png");
    // No device has this file, so the first device's path is given, even though the folder mods
    // itself is missing.
    EXPECT_EQ(text(manager.fullPath(String("gui/missing.png"))), "c:/mods/gui/missing.png");
    EXPECT_EQ(text(manager.relativePath(String("gui/x.png"))), "gui/x.png");
    EXPECT_EQ(text(manager.relativePath(String("c:/core/gui/x.png"))), "gui/x.png");
    // Roots are compared without regard to letter case, and the rest of the path is returned.
    EXPECT_EQ(text(manager.relativePath(String("c:/CORE/gui/x.png"))), "gui/x.png");
    // Outside every root the path comes back as it was, also beside a root
    // whose name it begins with.
    EXPECT_EQ(text(manager.relativePath(String("/c:/outside.txt"))), "/c:/outside.txt");
    EXPECT_EQ(text(manager.relativePath(String("c:/core2/y.txt"))), "c:/core2/y.txt");

    manager.resetForTests();
    // With no devices there is no root to join or strip, so both calls hand the path back.
    EXPECT_EQ(text(manager.fullPath(String("gui/x.png"))), "gui/x.png");
    EXPECT_EQ(text(manager.relativePath(String("gui/x.png"))), "gui/x.png");
}

TEST_F(FileManagerTest, deviceListKeepsOrderAndReferences) {
    const auto first = makeRef<Win32FileDevice>(String("one"));
    const auto second = makeRef<Win32FileDevice>(String("two"));
    manager.addDevice(nullptr);
    manager.addDevice(first.get());
    manager.addDevice(second.get());
    manager.addDevice(first.get());
    // One reference is held here and one for each of the two times the device was added; the null
    // added nothing.
    EXPECT_EQ(first->refCount(), 3);
    // Starts longer than the answer, so leftover entries would show if the list were appended to
    // or only partly overwritten.
    std::vector<FileDevice*> list{nullptr, nullptr, nullptr, nullptr, nullptr};
    manager.listDevices(list);
    EXPECT_EQ(list, (std::vector<FileDevice*>{first.get(), second.get(), first.get()}));
    manager.removeDevice(first.get());
    // Both occurrences went and both references with them, leaving the one held here.
    EXPECT_EQ(first->refCount(), 1);
    manager.listDevices(list);
    EXPECT_EQ(list, std::vector<FileDevice*>{second.get()});
}

TEST_F(FileManagerTest, createSetsTheEmptySearchPathAndDestroyKeepsTheDevices) {
    drive.write("here.txt", "here");
    EXPECT_EQ(text(manager.managerClassName()), "FileManager");
    EXPECT_FALSE(manager.isCreated());
    // Before create() there are no devices at all, so even a file in the current folder is not
    // found.
    EXPECT_EQ(contents("here.txt"), "<none>");
    EXPECT_TRUE(manager.create());
    EXPECT_TRUE(manager.isCreated());
    EXPECT_EQ(contents("here.txt"), "here");
    manager.mountFolder(String("disc"));
    manager.destroy();
    EXPECT_FALSE(manager.isCreated());
    EXPECT_TRUE(manager.mountedDevices().empty());
    // The current folder's device and the mounted one both remain: destroying forgets which
    // devices were mounted but does not take them off the list.
    EXPECT_EQ(deviceClasses().size(), 2u);
    EXPECT_EQ(contents("here.txt"), "here");
}

TEST_F(FileManagerTest, addCurrentFolderDevice) {
    drive.write("here.txt", "here");
    EXPECT_TRUE(FileManager::addCurrentFolderDevice(manager));
    EXPECT_EQ(deviceRoots(), std::vector<std::string>{current()});
    EXPECT_EQ(contents("here.txt"), "here");
}

TEST_F(FileManagerTest, anUnreadableCurrentFolderLeavesNoDevices) {
    // Gives the manager a device first, so the empty list further down shows that the old ones
    // were dropped when the new path could not be resolved.
    manager.setSearchPath(String("core"));
    testsupport::TempDir doomed;
    {
        testsupport::CurrentFolderScope inside(doomed.path());
        // The process still stands in the folder when it is removed, which leaves the system no
        // path to report as the current one.
        fs::remove(doomed.path());
        testsupport::WarningCapture warnings;
        manager.setSearchPath(String("core"));
        EXPECT_TRUE(warnings.contains("Could not locate current directory"));
        EXPECT_TRUE(deviceClasses().empty());
        // Drive paths need a device as well, so with none left they fail like any other.
        EXPECT_EQ(contents("/c:/anything"), "<none>");
        EXPECT_FALSE(FileManager::addCurrentFolderDevice(manager));

        // An absolute folder does not hang on the working folder.
        drive.write("data/x.txt", "data");
        const std::string absolute = (drive.path() / "data").string();
        manager.setSearchPath(String((absolute + ";core").c_str()));
        EXPECT_EQ(contents("x.txt"), "data");
        const std::vector<FileManager::SearchFolder> folders = manager.searchFolders();
        // The relative "core" cannot be given a root without a working folder and is left out; the
        // absolute entry remains alone.
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_TRUE(folders[0].found);
    }
}

TEST_F(FileManagerTest, aLongCurrentFolderStillGivesDevices) {
    fs::path deep = drive.path();
    // Twelve names of 30 characters, each with a separator, add 372 characters to the fixture's
    // path, well over the 260 asserted below.
    for (int i = 0; i < 12; ++i) deep /= std::string(30, static_cast<char>('a' + i));
    fs::create_directories(deep);
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the manager reads them.
    std::ofstream(deep / "x.txt") << "deep";
    ASSERT_GT(deep.string().size(), 260u);
    testsupport::CurrentFolderScope inside(deep);
    manager.setSearchPath(String());
    EXPECT_EQ(contents("x.txt"), "deep");
}

}  // namespace
