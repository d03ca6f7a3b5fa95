// Entity and character files are read whole before they are parsed. Copied
// a block at a time, they must give what the plain copy of one byte at a
// time gives: every entity file of the starter data, and buffered files
// whose inner file ends, fails for good or fails once at any place.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/file/BufferedFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BlockCopies.h"
#include "engine/stream/BIStream.h"
#include "game/entity/EntityFilesInternal.h"

namespace {

/// A file in memory whose reads fail from a given byte on: every time, or
/// only the first time one reaches it.
class FailingFile : public RamFile {
public:
    // The base is opened over the member's own copy of the bytes, so the caller's string may go
    // away while the file is still read. A negative failAt means no read is refused.
    FailingFile(const std::string& bytes, std::int32_t failAt, bool once)
        : bytes_(bytes), failAt_(failAt), once_(once) {
        openReadOnly(bytes_.data(), static_cast<std::int32_t>(bytes_.size()));
    }
    std::int32_t read(void* buffer, std::int32_t count) override {
        // A request that would cross failAt_ is refused whole, even if its first bytes lie before
        // it. With failAt_ at 8192, 4096 bytes from 4096 end exactly there and pass, while a
        // single byte from 8192 fails.
        if (failAt_ >= 0 && tell() + count > failAt_ && !(once_ && failed_)) {
            // Noted before returning, so that with once_ set the next try at the same position
            // goes through.
            failed_ = true;
            return -1;
        }
        return RamFile::read(buffer, count);
    }

private:
    std::string bytes_;
    std::int32_t failAt_;
    bool once_;
    bool failed_ = false;
};

// The length is passed because the pattern holds zero bytes, the very first among them; built from
// the pointer alone, the text would come out empty.
std::string textOf(const StringFile& file) { return std::string(file.text().c_str(), file.text().length()); }

struct CopyCase {
    const char* name;
    std::int32_t size;
    std::int32_t window;
    std::int32_t failAt;
    bool once;
};

// The sizes put ends and failures at awkward places: 70001 bytes in windows of 3000 leave a last
// one of 1001, 8192 is exactly two windows of 4096, and 9000 lies 808 bytes into the third.
const CopyCase kCopyCases[] = {
    {"empty", 0, 64, -1, false},
    {"within one window", 50, 64, -1, false},
    {"many windows", 100000, 4096, -1, false},
    {"a window that is not a block's divisor", 70001, 3000, -1, false},
    {"fails for good", 50000, 4096, 20000, false},
    {"fails once at a window's end", 50000, 4096, 8192, true},
    {"fails once inside a window", 50000, 4096, 9000, true},
    {"fails once in a later block", 100000, 1000, 40500, true},
    {"fails at once", 5000, 512, 0, true},
};

std::string patterned(std::int32_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Multiples of 7 alone would repeat every 256 bytes. The slow term breaks that: byte 0 is 0
    // but byte 256 is 1, so a block taken from the wrong place shows.
    for (std::int32_t i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

Ref<BufferedFile> bufferedOver(const CopyCase& c, const std::string& bytes) {
    Ref<FailingFile> inner = makeRef<FailingFile>(bytes, c.failAt, c.once);
    Ref<BufferedFile> buffered = makeRef<BufferedFile>();
    EXPECT_TRUE(buffered->open(inner.get(), c.window, 0));
    return buffered;
}

}  // namespace

TEST(WholeFileCopyTest, aBufferedFileCopiedInBlocksGivesWhatThePlainCopyGives) {
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = patterned(c.size);
        Ref<StringFile> plain = makeRef<StringFile>();
        {
            // Each copy gets a fresh file, since a failure that happens once would already be
            // spent for the second copy.
            Ref<BufferedFile> file = bufferedOver(c, bytes);
            streamcopy::setBlockCopies(false);
            BIStream in(true, file.get());
            in.copyTo(plain.get());
            // The switch outlasts this scope, so it goes back on before anything else copies.
            streamcopy::setBlockCopies(true);
        }
        Ref<StringFile> blocks = makeRef<StringFile>();
        {
            Ref<BufferedFile> file = bufferedOver(c, bytes);
            streamcopy::setBlockCopies(true);
            BIStream in(true, file.get());
            in.copyTo(blocks.get());
        }
        const std::string copied = textOf(*blocks);
        const std::string reference = textOf(*plain);
        // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not up to 100000 raw
        // bytes.
        EXPECT_TRUE(copied == reference) << copied.size() << " bytes copied against " << reference.size();
        // What a reader sees: the whole file, or bytes before the failure.
        EXPECT_TRUE(copied == bytes.substr(0, copied.size()));
        if (c.failAt < 0) {
            EXPECT_EQ(copied.size(), bytes.size());
        } else {
            // Only an upper bound, but it also holds for failures that happen once: a copy that
            // carried on after the refused read would pass it.
            EXPECT_LE(copied.size(), static_cast<std::size_t>(c.failAt));
        }
    }
}

TEST(WholeFileCopyTest, onlyBufferedFilesAreCopiedInBlocks) {
    // Other files may fail a block where single bytes would have got through.
    const std::string bytes = patterned(3000);
    Ref<FailingFile> file = makeRef<FailingFile>(bytes, 2000, false);
    Ref<StringFile> into = makeRef<StringFile>();
    BIStream in(true, file.get());
    in.copyTo(into.get());
    EXPECT_TRUE(textOf(*into) == bytes.substr(0, textOf(*into).size())) << "copied a byte at a time";
    // Single bytes pass up to and including the one at 1999, as 1999 + 1 does not exceed 2000. One
    // large block reaching past 2000 would have been refused whole and given nothing.
    EXPECT_GE(textOf(*into).size(), 1999u) << "every byte before the failure";
}

TEST(WholeFileCopyTest, everyStarterEntityFileReadsWholeAsWithThePlainCopy) {
    fileManager().resetForTests();
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    const std::filesystem::path root(QEL_STARTER_DATA);
    std::int32_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".ent") continue;
        // The search path is the data root, so files are asked for relative to it, with forward
        // slashes on every platform.
        const std::string path = std::filesystem::relative(entry.path(), root).generic_string();
        SCOPED_TRACE(path);
        std::ifstream disk(entry.path(), std::ios::binary);
        const std::string onDisk((std::istreambuf_iterator<char>(disk)), std::istreambuf_iterator<char>());
        streamcopy::setBlockCopies(false);
        const std::optional<String> plain = entityfiles::readWholeFile(String(path.c_str()));
        streamcopy::setBlockCopies(true);
        const std::optional<String> blocks = entityfiles::readWholeFile(String(path.c_str()));
        // Stops here if either read gave nothing, because the lines below dereference both.
        ASSERT_TRUE(plain && blocks);
        const std::string copied(blocks->c_str(), blocks->length());
        EXPECT_TRUE(copied == std::string(plain->c_str(), plain->length())) << copied.size() << " bytes copied";
        // The disk's own bytes are the third witness: a loss common to both copies would pass the
        // comparison above.
        EXPECT_TRUE(copied == onDisk) << copied.size() << " bytes copied of " << onDisk.size();
        ++files;
    }
    // A wrong or empty folder would otherwise pass without comparing anything.
    EXPECT_GE(files, 20);
    fileManager().resetForTests();
}
