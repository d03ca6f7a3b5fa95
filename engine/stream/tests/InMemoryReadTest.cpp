// Strings and headers read in place from a file held in memory must give
// what the plain byte reads give: the same values, state, position and
// gcount, on random and damaged bytes alike.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/SubFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/StreamHeader.h"

namespace {

/// A RamFile that does not show its memory: every read takes the plain path.
class PlainRamFile : public RamFile {
public:
    const std::uint8_t* memoryBlock(std::int32_t&) override { return nullptr; }
};

// Appends the value low byte first, the order BIStream reads: 1000, or 0x3E8, becomes E8 03 00 00.
void putU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

/// Strings, headers and words, some of them damaged, then cut anywhere.
std::string randomStreamBytes(std::mt19937& rng) {
    std::string out;
    const int pieces = static_cast<int>(rng() % 12);
    for (int p = 0; p < pieces; ++p) {
        // Up to 11 pieces follow one another. Values 4 and 5 both reach the default, so plain
        // words come up twice as often as any other piece.
        switch (rng() % 6) {
            case 0: {
                const std::uint32_t length = rng() % 20;
                putU32(out, length);
                // About one character in four is a NUL, so a reader that stops at a NUL instead of
                // counting would be noticed.
                for (std::uint32_t i = 0; i < length; ++i)
                    out.push_back(static_cast<char>(rng() % 4 == 0 ? 0 : 'a' + rng() % 26));
                break;
            }
            case 1:
                // A length beyond the bytes, or beyond the longest string.
                putU32(out, rng() % 2 == 0 ? 1000 + rng() % 1000 : BIStream::kMaxStringLength + 1 + rng() % 10);
                break;
            case 2: {
                const std::uint32_t tag = rng() % 8;
                // Gives characters from '<' up to 'w', never a NUL, so the tag ends just where the
                // next line ends it.
                for (std::uint32_t i = 0; i < tag; ++i) out.push_back(static_cast<char>('<' + rng() % 60));
                out.push_back('\0');
                // Up to five characters, more than the three a version may have, with spaces mixed
                // in; one time in four the closing NUL is left out and the version runs into the
                // next piece.
                const std::uint32_t digits = rng() % 6;
                for (std::uint32_t i = 0; i < digits; ++i)
                    out.push_back(static_cast<char>(rng() % 5 == 0 ? ' ' : '0' + rng() % 10));
                if (rng() % 4 != 0) out.push_back('\0');
                break;
            }
            case 3:
                // A tag without its NUL for longer than any tag may be.
                out.append(StreamHeader::kMaxTagBytes + rng() % 3 - 1, 'x');
                break;
            default:
                putU32(out, static_cast<std::uint32_t>(rng()));
                break;
        }
    }
    // Cuts off at least one byte, possibly inside a length or a tag. The test for empty comes
    // first because the remainder by a size of 0 is undefined.
    if (!out.empty() && rng() % 3 == 0) out.resize(rng() % out.size());
    return out;
}

struct Outcome {
    std::string values;
    std::int32_t state = 0;
    std::int32_t position = 0;
    std::int32_t gcount = 0;
};

/// The same script of reads, chosen by seed, over one stream.
void runScript(BIStream& in, std::uint32_t seed, std::string& log) {
    // The choice of reads depends on the seed alone, never on what was read, so two streams given
    // the same seed receive the same calls. The script goes on after a failure, which compares the
    // reads of a failed stream too.
    std::mt19937 rng(seed);
    for (int step = 0; step < 16; ++step) {
        switch (rng() % 4) {
            case 0: {
                // A start value that shows in the log whether a refused read kept the target or
                // emptied it.
                String text("kept");
                in.readString(text);
                // Built with the length, so that characters after a NUL are compared as well.
                log += "s:" + std::string(text.c_str(), text.length());
                break;
            }
            case 1: {
                StreamHeader header;
                header.read(in);
                log +=
                    "h:" + std::string(header.tag.c_str(), header.tag.length()) + "/" + std::to_string(header.version);
                break;
            }
            case 2: {
                std::uint32_t word = 7;
                in.readUInt(word);
                log += "u:" + std::to_string(word);
                break;
            }
            default:
                log += "p:" + std::to_string(in.peek());
                break;
        }
        // State and gcount are logged after each step, so a difference that a later read would
        // cover up still counts.
        log += "@" + std::to_string(in.state()) + "/" + std::to_string(in.gcount()) + ";";
    }
}

Outcome readAll(File& file, std::uint32_t seed) {
    // Retains the file, so the stream's end leaves the caller's reference in place.
    BIStream in(true, &file);
    Outcome outcome;
    runScript(in, seed, outcome.values);
    // Taken before clearState wipes the bits. The position is asked for last, from a stream whose
    // state is good again.
    outcome.state = in.state();
    outcome.gcount = in.gcount();
    in.clearState();
    outcome.position = in.tell();
    return outcome;
}

void expectSame(const Outcome& inMemory, const Outcome& plain, std::uint32_t seed) {
    // The seed picks only the script; the bytes come from the test's own generator, which runs on
    // from pass to pass. To repeat a failure, run the loop from its start up to that seed.
    EXPECT_EQ(inMemory.values, plain.values) << "seed " << seed;
    EXPECT_EQ(inMemory.state, plain.state) << "seed " << seed;
    EXPECT_EQ(inMemory.position, plain.position) << "seed " << seed;
    EXPECT_EQ(inMemory.gcount, plain.gcount) << "seed " << seed;
}

}  // namespace

TEST(InMemoryReadTest, stringsAndHeadersReadInPlaceAsThePlainReadsDo) {
    std::mt19937 rng(52);
    for (std::uint32_t seed = 0; seed < 3000; ++seed) {
        const std::string bytes = randomStreamBytes(rng);
        Ref<RamFile> memory = makeRef<RamFile>();
        // Both files get the same bytes and differ only in whether memoryBlock shows them, so any
        // difference in outcome comes from the reading path.
        memory->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        Ref<PlainRamFile> plain = makeRef<PlainRamFile>();
        plain->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        expectSame(readAll(*memory, seed), readAll(*plain, seed), seed);
    }
}

TEST(InMemoryReadTest, rangesOfAFileReadInPlaceAsThePlainReadsDo) {
    // Ranges that run past their file's end included: those read short.
    std::mt19937 rng(104);
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        const std::string bytes = randomStreamBytes(rng);
        const auto size = static_cast<std::int32_t>(bytes.size());
        const std::int32_t start =
            size > 0 ? static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(size + 1)) : 0;
        // Runs from 0 to 7 bytes past the file's end. With size 10 and start 4, 6 bytes remain and
        // the length is 0 to 13.
        const auto length = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(size - start + 8));
        Ref<RamFile> memory = makeRef<RamFile>();
        memory->openReadOnly(bytes.data(), size);
        // open takes a length but no start: the range begins where the file stands, so the seek
        // has to come first.
        memory->seek(start);
        Ref<SubFile> memoryRange = makeRef<SubFile>();
        ASSERT_TRUE(memoryRange->open(memory.get(), length));
        Ref<PlainRamFile> plain = makeRef<PlainRamFile>();
        plain->openReadOnly(bytes.data(), size);
        plain->seek(start);
        Ref<SubFile> plainRange = makeRef<SubFile>();
        ASSERT_TRUE(plainRange->open(plain.get(), length));
        expectSame(readAll(*memoryRange, seed), readAll(*plainRange, seed), seed);
    }
}

TEST(InMemoryReadTest, aLookAheadOrAFailedStreamKeepsThePlainAnswers) {
    // The count of 15 is needed because the text has NULs inside: 4 length bytes, "abc", "<esh>"
    // with its NUL, "1" with its NUL. The literal is split before the 1 since "\01" would be read
    // as a single octal escape.
    const std::string bytes = std::string(
        "\x03\0\0\0abc<esh>\0"
        "1\0",
        15);
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    // The first length byte is now held by the file, so the string reader has to count it in and
    // not begin at the byte after it.
    EXPECT_EQ(in.peek(), 3);
    String text;
    in.readString(text);
    EXPECT_EQ(text, "abc");
    StreamHeader header;
    header.read(in);
    EXPECT_EQ(header.tag, "<esh>");
    EXPECT_EQ(header.version, 1);
    in.setState(Stream::kFail);
    text = "kept";
    in.readString(text);
    EXPECT_EQ(text, "") << "a failed stream reads an empty text";
}
