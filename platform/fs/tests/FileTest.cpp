/*
 * Checks the file layer against the real file system: descriptors, mappings, folder listings, file
 * operations and the cleaning of path text. Each test that touches the disk works in a temporary
 * folder of its own, so the tests share no state and can run in any order. Within a test the order
 * counts, as later steps use the files, positions and open descriptors that earlier ones left.
 * Refusals are checked as closely as successes, with -1 or false as the answer expected of a
 * failed call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/Fs.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileDescriptor;
using platform::OpenMode;
using platform::SeekFrom;

std::string at(const testsupport::TempDir& dir, const std::string& relative) {
    return (dir.path() / relative).string();
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// contents.
std::vector<std::string> names(const std::vector<platform::FolderEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& e : entries) result.push_back(e.name);
    return result;
}

TEST(FileDescriptorTest, writesReadsAndSeeks) {
    testsupport::TempDir dir;
    FileDescriptor f;
    ASSERT_TRUE(f.open(at(dir, "a.bin"), OpenMode::ReadWriteNew));
    EXPECT_EQ(f.write("0123456789", 10), 10);
    EXPECT_EQ(f.size(), 10);
    EXPECT_EQ(f.tell(), 10);
    // The three origins in turn: 2 from the start, 2 + 3 = 5 from the current position, and 10 - 1
    // = 9 from the end.
    EXPECT_EQ(f.seek(2, SeekFrom::Start), 2);
    EXPECT_EQ(f.seek(3, SeekFrom::Current), 5);
    EXPECT_EQ(f.seek(-1, SeekFrom::End), 9);
    // A position before the start is refused with -1.
    EXPECT_EQ(f.seek(-1, SeekFrom::Start), -1);
    EXPECT_EQ(f.seek(4, SeekFrom::Start), 4);
    char buffer[16] = {};
    // From position 4 of 10 bytes only 6 are left, so a short read is a success. The zeroed buffer
    // supplies the end of the string for the comparison below.
    EXPECT_EQ(f.read(buffer, 16), 6);
    EXPECT_STREQ(buffer, "456789");
    // The end of the file reads as 0, which keeps it apart from the -1 of a failure.
    EXPECT_EQ(f.read(buffer, 16), 0);
    EXPECT_TRUE(f.flush());

    struct stat st;
    ASSERT_EQ(::stat(at(dir, "a.bin").c_str(), &st), 0);
    // Only the owner's read and write bits are compared, as the others depend on the umask of the
    // process.
    EXPECT_EQ(st.st_mode & 0600, 0600u);
}

TEST(FileDescriptorTest, modesCreateTruncateAndAppend) {
    testsupport::TempDir dir;
    dir.write("x.txt", "old contents");
    FileDescriptor f;
    ASSERT_TRUE(f.open(at(dir, "x.txt"), OpenMode::WriteNew));
    // WriteNew empties a file that already exists.
    EXPECT_EQ(f.size(), 0);
    f.write("new", 3);
    char c;
    EXPECT_EQ(f.read(&c, 1), -1);  // write only
    f.close();

    ASSERT_TRUE(f.open(at(dir, "x.txt"), OpenMode::Append));
    // The seek must not matter: in Append mode "er" still lands after "new", which gives "newer"
    // and not "erw".
    f.seek(0, SeekFrom::Start);
    f.write("er", 2);
    f.close();
    EXPECT_EQ(dir.read("x.txt"), "newer");

    ASSERT_TRUE(f.open(at(dir, "x.txt"), OpenMode::Read));
    EXPECT_EQ(f.write("z", 1), -1);  // read only
    EXPECT_EQ(f.size(), 5);

    // The descriptor still holds x.txt here, so this also checks that open can be called on one in
    // use. Append creates a file that does not exist.
    ASSERT_TRUE(f.open(at(dir, "fresh.txt"), OpenMode::Append));
    EXPECT_TRUE(fs::exists(dir.path() / "fresh.txt"));
}

TEST(FileDescriptorTest, refusesMissingFilesAndFolders) {
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "folder");
    FileDescriptor f;
    EXPECT_FALSE(f.open(at(dir, "missing.txt"), OpenMode::Read));
    // POSIX lets a folder be opened for reading, so this refusal takes a check beyond the open
    // call itself.
    EXPECT_FALSE(f.open(at(dir, "folder"), OpenMode::Read));
    // Creating a file does not create the folders above it.
    EXPECT_FALSE(f.open(at(dir, "no/such/folder.txt"), OpenMode::WriteNew));
    EXPECT_FALSE(f.isOpen());
    char c;
    // After the failed opens the object holds no file, and every operation has to report that by
    // its return value.
    EXPECT_EQ(f.read(&c, 1), -1);
    EXPECT_EQ(f.write(&c, 1), -1);
    EXPECT_EQ(f.seek(0, SeekFrom::Start), -1);
    EXPECT_EQ(f.size(), -1);
    EXPECT_FALSE(f.flush());
}

TEST(FileDescriptorTest, refusesPipesAtOnceInEveryMode) {
    // A named pipe would hold the open until another process came to its other end.
    testsupport::TempDir dir;
    const std::string pipe = (dir.path() / "qel.cfg").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // Should a mode block on the pipe, the test would hang here instead of failing. The mode is
    // printed as a number to tell which one was wrongly accepted.
    for (const platform::OpenMode mode : {platform::OpenMode::Read, platform::OpenMode::WriteNew,
                                          platform::OpenMode::ReadWriteNew, platform::OpenMode::Append}) {
        FileDescriptor file;
        EXPECT_FALSE(file.open(pipe, mode)) << static_cast<int>(mode);
    }
    // A plain file opened the same way still waits on reads and writes as before.
    const std::string plain = (dir.path() / "plain.txt").string();
    FileDescriptor file;
    ASSERT_TRUE(file.open(plain, platform::OpenMode::WriteNew));
    // F_GETFL gives the flags of the open file. A non-blocking flag used to get past a pipe must
    // be gone again by the time open returns.
    EXPECT_EQ(::fcntl(file.get(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(FileDescriptorTest, ownershipMovesAndReleases) {
    testsupport::TempDir dir;
    dir.write("x", "abc");
    FileDescriptor a;
    ASSERT_TRUE(a.open(at(dir, "x"), OpenMode::Read));
    FileDescriptor b(std::move(a));
    // The source has to be empty after the move, or both objects would close the same descriptor.
    EXPECT_FALSE(a.isOpen());
    EXPECT_EQ(b.size(), 3);
    // release hands over the descriptor without closing it, and the next object takes it on. Had
    // it been closed, the size below would be -1 and not 3.
    const int raw = b.release();
    EXPECT_FALSE(b.isOpen());
    FileDescriptor c(raw);
    EXPECT_EQ(c.size(), 3);
}

TEST(MappedFileTest, mapsAWholeFileForReading) {
    testsupport::TempDir dir;
    std::string bytes(1 << 20, '\0');
    // The low byte of i * 7 repeats every 256 bytes, so all blocks of 4096 would look alike.
    // Adding i / 4096, from 0 to 255 over this megabyte, makes each block differ: byte 0 is 0 and
    // byte 4096 is 1. A block mapped from the wrong offset then shows in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    dir.write("big.bin", bytes);

    platform::MappedFile view;
    {
        // The inner scope closes the descriptor before the view is read.
        FileDescriptor f;
        ASSERT_TRUE(f.open(at(dir, "big.bin"), OpenMode::Read));
        ASSERT_TRUE(view.map(f));
    }
    // The view outlives the descriptor.
    ASSERT_TRUE(view.isMapped());
    ASSERT_EQ(view.size(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(std::memcmp(view.data(), bytes.data(), bytes.size()), 0);

    platform::MappedFile moved(std::move(view));
    EXPECT_FALSE(view.isMapped());
    // The cast is needed where char is signed: this byte is 146, which would otherwise compare as
    // -110.
    EXPECT_EQ(moved.data()[12345], static_cast<std::uint8_t>(bytes[12345]));
    moved.unmap();
    EXPECT_FALSE(moved.isMapped());
    EXPECT_EQ(moved.size(), 0);
}

TEST(MappedFileTest, refusesEmptyFilesWriteOnlyDescriptorsAndClosedOnes) {
    testsupport::TempDir dir;
    dir.write("empty", "");
    FileDescriptor f;
    platform::MappedFile view;
    ASSERT_TRUE(f.open(at(dir, "empty"), OpenMode::Read));
    // mmap accepts no length of zero, so an empty file cannot be mapped.
    EXPECT_FALSE(view.map(f));
    ASSERT_TRUE(f.open(at(dir, "w"), OpenMode::WriteNew));
    f.write("abc", 3);
    // The file now holds three bytes, so the refusal comes from the write-only descriptor and not
    // from an empty file.
    EXPECT_FALSE(view.map(f));
    f.close();
    EXPECT_FALSE(view.map(f));
    EXPECT_FALSE(view.isMapped());
}

TEST(FolderTest, listsSortedWithoutDotEntriesAndAppends) {
    testsupport::TempDir dir;
    dir.write("b.txt", "bb");
    dir.write("A.txt", "a");
    dir.write("c.PNG", "");
    dir.write("_under.txt", "");
    fs::create_directory(dir.path() / "Sub");

    // An entry already in the list has to stay in front, outside the sorting of what is added.
    std::vector<platform::FolderEntry> out = {{"earlier", {}}};
    ASSERT_TRUE(platform::listFolder(dir.path().string(), "", out));
    // The order ignores case, and "_" comes after the letters. That fits comparing in upper case,
    // where 'S' is 83 and '_' is 95; in lower case '_' would come before 'a', which is 97.
    EXPECT_EQ(names(out), (std::vector<std::string>{"earlier", "A.txt", "b.txt", "c.PNG", "Sub", "_under.txt"}));
    EXPECT_EQ(out[2].status.kind, platform::EntryKind::File);
    EXPECT_EQ(out[2].status.size, 2);
    EXPECT_GT(out[2].status.modified, 0);
    EXPECT_TRUE(out[4].isFolder());
    EXPECT_FALSE(out[1].isFolder());

    std::vector<platform::FolderEntry> txt;
    // Patterns ignore case as well.
    ASSERT_TRUE(platform::listFolder(dir.path().string(), "*.TXT", txt));
    EXPECT_EQ(names(txt), (std::vector<std::string>{"A.txt", "b.txt", "_under.txt"}));
    std::vector<platform::FolderEntry> all;
    // "*.*" matches every entry, even "Sub", which has no dot.
    ASSERT_TRUE(platform::listFolder(dir.path().string(), "*.*", all));
    EXPECT_EQ(all.size(), 5u);

    std::vector<platform::FolderEntry> none;
    // A missing folder and a plain file are both refused, and the list stays as it was.
    EXPECT_FALSE(platform::listFolder(at(dir, "missing"), "", none));
    EXPECT_FALSE(platform::listFolder(at(dir, "b.txt"), "", none));
    EXPECT_TRUE(none.empty());
}

TEST(FolderTest, symbolicLinksAreReportedAndNotFollowed) {
    testsupport::TempDir dir;
    dir.write("real/inside.txt", "x");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    fs::create_symlink(dir.path() / "real" / "inside.txt", dir.path() / "filelink");
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");

    std::vector<platform::FolderEntry> out;
    ASSERT_TRUE(platform::listFolder(dir.path().string(), "", out));
    ASSERT_EQ(names(out), (std::vector<std::string>{"dangling", "filelink", "link", "real"}));
    EXPECT_EQ(out[0].status.kind, platform::EntryKind::SymbolicLink);
    EXPECT_EQ(out[1].status.kind, platform::EntryKind::SymbolicLink);
    EXPECT_EQ(out[2].status.kind, platform::EntryKind::SymbolicLink);
    // A link to a folder does not count as a folder here, so a walk that relies on isFolder does
    // not leave the tree through it.
    EXPECT_FALSE(out[2].isFolder());
    EXPECT_TRUE(out[3].isFolder());

    platform::FileStatus status;
    ASSERT_TRUE(platform::statusOf(at(dir, "link"), status));
    EXPECT_EQ(status.kind, platform::EntryKind::SymbolicLink);
    // Queries about the target still see through the link.
    EXPECT_TRUE(platform::isFolder(at(dir, "link")));
    EXPECT_TRUE(platform::exists(at(dir, "filelink")));
    // exists asks about the target, so a dangling link answers false although the listing shows
    // it.
    EXPECT_FALSE(platform::exists(at(dir, "dangling")));
    // Removing the link leaves the folder it pointed at.
    EXPECT_TRUE(platform::removeFile(at(dir, "link")));
    EXPECT_TRUE(fs::exists(dir.path() / "real" / "inside.txt"));
}

TEST(FolderTest, statusQueriesAnswerForFilesAndFolders) {
    testsupport::TempDir dir;
    dir.write("f.bin", std::string(300, 'x'));
    fs::create_directory(dir.path() / "d");
    EXPECT_EQ(platform::fileSize(at(dir, "f.bin")), 300);
    // A folder has no file size; -1 keeps it and a missing path apart from an empty file, whose
    // size is 0.
    EXPECT_EQ(platform::fileSize(at(dir, "d")), -1);
    EXPECT_EQ(platform::fileSize(at(dir, "none")), -1);
    EXPECT_TRUE(platform::exists(at(dir, "f.bin")));
    EXPECT_TRUE(platform::exists(at(dir, "d")));
    EXPECT_FALSE(platform::exists(at(dir, "none")));
    EXPECT_TRUE(platform::isFolder(at(dir, "d")));
    EXPECT_FALSE(platform::isFolder(at(dir, "f.bin")));
    platform::FileStatus status;
    ASSERT_TRUE(platform::statusOf(at(dir, "d"), status));
    EXPECT_EQ(status.kind, platform::EntryKind::Folder);
    EXPECT_FALSE(platform::statusOf(at(dir, "none"), status));
}

TEST(FolderTest, makesRemovesAndRenames) {
    testsupport::TempDir dir;
    EXPECT_TRUE(platform::makeFolder(at(dir, "new")));
    EXPECT_FALSE(platform::makeFolder(at(dir, "new")));
    // Only the last folder of a path is made; "a" does not exist, so this fails.
    EXPECT_FALSE(platform::makeFolder(at(dir, "a/b")));
    dir.write("new/f.txt", "f");
    // removeFolder takes only empty folders and removeFile only entries that are not folders, so
    // neither can take a tree away by mistake.
    EXPECT_FALSE(platform::removeFolder(at(dir, "new")));  // not empty
    EXPECT_FALSE(platform::removeFile(at(dir, "new")));    // a folder
    EXPECT_TRUE(platform::removeFile(at(dir, "new/f.txt")));
    EXPECT_FALSE(platform::removeFile(at(dir, "new/f.txt")));
    EXPECT_TRUE(platform::removeFolder(at(dir, "new")));
    EXPECT_FALSE(fs::exists(dir.path() / "new"));

    dir.write("save.tmp", "new save");
    dir.write("save.sav", "old save");
    // Renaming replaces an existing target, which lets a save be written in full under another
    // name and then put in place.
    EXPECT_TRUE(platform::renamePath(at(dir, "save.tmp"), at(dir, "save.sav")));
    EXPECT_EQ(dir.read("save.sav"), "new save");
    EXPECT_FALSE(fs::exists(dir.path() / "save.tmp"));
    EXPECT_FALSE(platform::renamePath(at(dir, "save.tmp"), at(dir, "x")));
}

TEST(FolderTest, copiesFilesAndKeepsTheTargetWhenAsked) {
    testsupport::TempDir dir;
    const std::string bytes(200000, 'q');
    dir.write("from.bin", bytes);
    dir.write("kept.bin", "kept");
    EXPECT_TRUE(platform::copyFile(at(dir, "from.bin"), at(dir, "to.bin"), true));
    EXPECT_EQ(dir.read("to.bin"), bytes);
    // With the last argument true an existing target makes the copy fail and keeps its contents;
    // with false it is replaced.
    EXPECT_FALSE(platform::copyFile(at(dir, "from.bin"), at(dir, "kept.bin"), true));
    EXPECT_EQ(dir.read("kept.bin"), "kept");
    EXPECT_TRUE(platform::copyFile(at(dir, "from.bin"), at(dir, "kept.bin"), false));
    EXPECT_EQ(dir.read("kept.bin"), bytes);

    fs::create_directory(dir.path() / "folder");
    // Four ways to fail: no source, a folder as source, a folder as target, and a target whose
    // parent folder does not exist.
    EXPECT_FALSE(platform::copyFile(at(dir, "missing"), at(dir, "x"), false));
    EXPECT_FALSE(platform::copyFile(at(dir, "folder"), at(dir, "x"), false));
    EXPECT_FALSE(platform::copyFile(at(dir, "from.bin"), at(dir, "folder"), false));
    EXPECT_FALSE(platform::copyFile(at(dir, "from.bin"), at(dir, "no/such/x"), false));
    // Nothing is left behind by the failed copies.
    std::vector<platform::FolderEntry> out;
    platform::listFolder(dir.path().string(), "", out);
    // The exact list shows that neither "x" nor any file under a temporary name was left.
    EXPECT_EQ(names(out), (std::vector<std::string>{"folder", "from.bin", "kept.bin", "to.bin"}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

TEST(PathTest, fullPathRemovesDotsByTheText) {
    const auto current = platform::currentFolder();
    ASSERT_TRUE(current.has_value());
    struct Case {
        std::string path, full;
    };
    // The paths need not exist, as only the text counts. A ".." at the root stays at the root, and
    // a relative path starts from the current folder. The long run of ".." gives "/" as long as
    // the current folder is no deeper than the run.
    const Case cases[] = {
        {"/a/./b/../c", "/a/c"},    {"/..", "/"},    {"//a//b/", "/a/b"}, {"/", "/"},
        {"x/y", *current + "/x/y"}, {".", *current}, {"", *current},      {"../../../../../../../../../..", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::fullPath(c.path), c.full) << c.path;
}

}  // namespace
