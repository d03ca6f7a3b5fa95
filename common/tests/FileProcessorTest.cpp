/*
 * Checks how files are gathered from a folder by extension and how an operation is then run over
 * them one at a time. Gathering tests build a small tree in a temporary folder and compare the
 * processor's list, order included. Processing tests let the status and the operation write into
 * one shared log, which shows how their calls interleave. The file manager is global, so the
 * fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/FileProcessor.h"
#include "engine/filemanager/FileManager.h"
#include "engine/status/Status.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Records what the processor shows, and cancels once asked enough times.
class RecordingStatus : public Status {
public:
    explicit RecordingStatus(std::vector<std::string>& log) : log_(log) {}

    void setText(const String& text) override { log_.push_back("text " + std::string(text.c_str())); }
    void setProgress(std::int32_t done, std::int32_t total) override {
        log_.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    // The counter goes up before the comparison, so the first question is number 1 and the default
    // -1 matches no question. Only the question equal to cancelAt_ gets true; a later one would
    // get false again.
    bool isCancelled() override { return ++asked_ == cancelAt_; }

    /// The question (counting from 1) answered with true.
    int cancelAt_ = -1;

private:
    std::vector<std::string>& log_;
    int asked_ = 0;
};

std::vector<std::string> asStd(const std::vector<String>& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.emplace_back(s.c_str());
    return out;
}

/// Files below a fresh current folder, served through the file manager with
/// the empty search path (the current folder).
class FileProcessorTest : public ::testing::Test {
protected:
    FileProcessorTest() : current_(dir_.path()) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String());
    }
    ~FileProcessorTest() override { fileManager().resetForTests(); }

    void write(const std::string& relative) { dir_.write(relative, relative); }
    void makeFolder(const std::string& relative) { std::filesystem::create_directories(dir_.path() / relative); }

    // Returns a copy as plain strings, because the processor and its list are gone when this
    // returns. The recursive flag is checked on the way, for every gathering test that comes
    // through here.
    std::vector<std::string> gathered(const char* folder, const char* extension, bool recursive) {
        FileProcessor processor(folder, extension, recursive);
        EXPECT_EQ(processor.recursive(), recursive);
        return asStd(processor.files());
    }

    // Declared before current_, whose constructor takes this folder's path. Destruction runs the
    // other way, so current_ ends while the folder object still exists.
    testsupport::TempDir dir_;
    testsupport::CurrentFolderScope current_;
};

using Paths = std::vector<std::string>;

TEST(FileProcessorMatchTest, extensionsMatchWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* extension;
        bool matches;
    };
    // Only the part after the last dot counts: a.tar.gz matches gz but not tar. The extension is
    // given without its dot, so ".png" does not match a.png, while a file named .png does match
    // png. The star takes names without a dot too.
    const Case cases[] = {
        {"a.png", "PNG", true}, {"B.Png", "png", true},   {"c.PNG", "png", true},   {"a.pngx", "png", false},
        {"apng", "png", false}, {"noext", "png", false},  {"a.tar.gz", "gz", true}, {"a.tar.gz", "tar", false},
        {".png", "png", true},  {"a.png", ".png", false}, {"noext", "*", true},     {"a.png", "*", true},
        {"folder", "*", true},  {"a.bmp", "png", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileProcessor::matchesExtension(c.name, c.extension), c.matches) << c.name << " " << c.extension;
    }
}

TEST(FileProcessorMatchTest, anEmptyProcessorHasNothingToDo) {
    FileProcessor processor;
    EXPECT_TRUE(processor.files().empty());
    EXPECT_FALSE(processor.recursive());
}

TEST_F(FileProcessorTest, filesComeInNameOrderBeforeTheirSubFoldersContents) {
    // Written out of order: the listing, not the disk, decides the order.
    write("root/x.png");
    write("root/t/z.PNG");
    write("root/t/skip.txt");
    write("root/s/deep/d.png");
    write("root/s/y.png");
    write("root/notes.txt");
    write("root/B.Png");
    // A folder's own matches come first, then each sub folder in name order by the same rule: s
    // gives y.png before it goes down into deep, and t follows when s is finished.
    EXPECT_EQ(gathered("root", "png", true),
              (Paths{"root/B.Png", "root/x.png", "root/s/y.png", "root/s/deep/d.png", "root/t/z.PNG"}));
    EXPECT_EQ(gathered("root", "png", false), (Paths{"root/B.Png", "root/x.png"}));
    EXPECT_EQ(gathered("root", "txt", true), (Paths{"root/notes.txt", "root/t/skip.txt"}));
}

TEST_F(FileProcessorTest, withEveryExtensionSubFoldersAreListedAmongTheFiles) {
    write("root/a.txt");
    write("root/m/inner.txt");
    write("root/README");
    write("root/z.txt");
    makeFolder("root/m/empty");
    // README between m and z shows that case is ignored in sorting; by byte value R (82) would
    // come before a (97).
    EXPECT_EQ(gathered("root", "*", false), (Paths{"root/a.txt", "root/m", "root/README", "root/z.txt"}));
    EXPECT_EQ(gathered("root", "*", true),
              (Paths{"root/a.txt", "root/m", "root/README", "root/z.txt", "root/m/empty", "root/m/inner.txt"}));
}

TEST_F(FileProcessorTest, gatheringAgainReplacesTheList) {
    write("root/a.png");
    write("root/b.txt");
    FileProcessor processor("root", "png", true);
    processor.gather("root", "txt", false);
    EXPECT_EQ(asStd(processor.files()), (Paths{"root/b.txt"}));
    EXPECT_FALSE(processor.recursive());
}

TEST_F(FileProcessorTest, theSearchRootAndATrailingSeparatorGiveRelativePaths) {
    write("top.png");
    write("sub/inner.png");
    EXPECT_EQ(gathered("", "png", true), (Paths{"top.png", "sub/inner.png"}));
    EXPECT_EQ(gathered("sub/", "png", false), (Paths{"sub/inner.png"}));
}

TEST_F(FileProcessorTest, symbolicLinksToFoldersAreNotWalked) {
    write("root/a.png");
    write("elsewhere/outside.png");
    std::error_code error;
    std::filesystem::create_directory_symlink(dir_.path() / "elsewhere", dir_.path() / "root/link", error);
    // A link back to its own parent: following it would find root/loop/a.png, root/loop/loop/a.png
    // and so on.
    std::filesystem::create_directory_symlink(dir_.path() / "root", dir_.path() / "root/loop", error);
    if (error) GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(gathered("root", "png", true), (Paths{"root/a.png"}));
    // Listed as entries of their own, never entered.
    EXPECT_EQ(gathered("root", "*", true), (Paths{"root/a.png", "root/link", "root/loop"}));
}

TEST_F(FileProcessorTest, anUnreadableFolderWarnsOnceAndGivesNothing) {
    // Has to exist before the processor, since gathering runs in the constructor and warns there.
    testsupport::WarningCapture warnings;
    FileProcessor processor("missing", "png", true);
    EXPECT_TRUE(processor.files().empty());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "common/file_processor(62): warning: getFolder failed\n");

    std::vector<std::string> log;
    RecordingStatus status(log);
    processor.process(
        [&](String&) {
            log.push_back("operation");
            return true;
        },
        status);
    EXPECT_EQ(log, (Paths{"text Processing File"}));
}

TEST_F(FileProcessorTest, processShowsProgressBeforeEachFileAndStopsWhenTold) {
    write("root/1.png");
    write("root/2.png");
    write("root/3.png");
    write("root/4.png");
    FileProcessor processor("root", "png", false);
    ASSERT_EQ(processor.files().size(), 4u);

    struct Case {
        const char* what;
        int cancelAt;
        int refuseAt;
        Paths expected;
    };
    // Cancelling is asked about after each operation, not before: a true answer to question 2
    // still leaves 2.png processed. A refusal by the operation on call 1 stops the run in the same
    // way, with progress 1/4 already shown. The value -1 matches no count, so that way of stopping
    // is off.
    const Case cases[] = {
        {"all files",
         -1,
         -1,
         {"text Processing File", "progress 1/4", "root/1.png", "progress 2/4", "root/2.png", "progress 3/4",
          "root/3.png", "progress 4/4", "root/4.png"}},
        {"cancelled after the second",
         2,
         -1,
         {"text Processing File", "progress 1/4", "root/1.png", "progress 2/4", "root/2.png"}},
        {"the operation answers false on the first", -1, 1, {"text Processing File", "progress 1/4", "root/1.png"}},
    };
    // All cases use the same processor, so a run must leave its list as it found it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        RecordingStatus status(log);
        status.cancelAt_ = c.cancelAt;
        int calls = 0;
        processor.process(
            [&](String& path) {
                log.emplace_back(path.c_str());
                return ++calls != c.refuseAt;
            },
            status);
        EXPECT_EQ(log, c.expected);
    }
}

}  // namespace
