/*
 * Checks the compressing and inflating files against each other and against zlib's format.
 * CompressFile stores a 4-byte little-endian uncompressed length followed by a zlib stream, and
 * UncompressFile reads that back. UnzipFile reads raw deflate data that carries no length, so its
 * caller passes the size to open. Most cases build stored bytes with a helper, sometimes cut or
 * alter them, and read them back. They also check where the underlying file stands afterwards,
 * because other data may precede or follow the compressed block.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/BufferedFile.h"
#include "engine/file/CompressFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/file/tests/RecordingFile.h"
#include "engine/object/Ref.h"

namespace {

/// Half text-like (compresses well), half noise (does not).
std::string sampleBytes(std::size_t count, std::uint32_t seed = 1) {
    std::string bytes(count, '\0');
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < count; ++i) {
        // The state advances in text blocks too, but only the odd 4096-byte blocks use it. Two
        // seeds therefore give the same text and different noise, and samples of up to 4096 bytes
        // are all text. The high byte is taken because the low bits of such a generator repeat
        // quickly.
        state = state * 1664525u + 1013904223u;
        bytes[i] =
            (i / 4096) % 2 == 0 ? static_cast<char>('a' + (i * 7 + i / 13) % 26) : static_cast<char>(state >> 24);
    }
    return bytes;
}

std::uint32_t u32At(const std::string& bytes, std::size_t at) {
    // The cast to an unsigned byte comes before widening. Where char is signed, a byte such as
    // 0xFF would otherwise extend into the higher bits and spoil the sum.
    return std::uint32_t{static_cast<std::uint8_t>(bytes[at])} |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 3])} << 24;
}

// Uses EXPECT checks because gtest's ASSERT macros return without a value and cannot stand in a
// function that returns a string. The close must come before bytes() is taken, since it finishes
// the stream and fills in the length.
std::string compressed(const std::string& data) {
    auto out = makeRef<filetest::RecordingFile>();
    auto file = makeRef<CompressFile>();
    EXPECT_TRUE(file->open(out.get(), 65536));
    EXPECT_EQ(file->write(data.data(), static_cast<std::int32_t>(data.size())), static_cast<std::int32_t>(data.size()));
    EXPECT_TRUE(file->close());
    return out->bytes();
}

/// Reads through an UncompressFile over the bytes; -1 answers end the read.
struct Inflated {
    std::string bytes;
    // Set when open refuses or a read answers -1. The bytes then hold just the pieces delivered
    // before the failure.
    bool failed = false;
};

Inflated inflateAll(const std::string& stored, std::int32_t piece = 1000) {
    auto source = makeRef<filetest::RecordingFile>(stored);
    auto file = makeRef<UncompressFile>();
    Inflated result;
    if (!file->open(source.get(), 65536)) {
        result.failed = true;
        return result;
    }
    std::string buffer(static_cast<std::size_t>(piece), '\0');
    for (;;) {
        const std::int32_t got = file->read(buffer.data(), piece);
        if (got < 0) {
            result.failed = true;
            break;
        }
        result.bytes.append(buffer.data(), static_cast<std::size_t>(got));
        // A short count marks the end. With pieces of 1000, 4095 bytes take four full reads and
        // one of 95, while 100000 bytes take 100 full reads and one more that answers 0.
        if (got < piece) break;
    }
    return result;
}

/// Raw deflate data, as a zip member holds it.
std::string rawDeflate(const std::string& data) {
    // Zeroing the structure leaves the allocator pointers null, which tells zlib to use its own
    // defaults.
    z_stream z{};
    // Negative window bits ask zlib for raw deflate with a 32 KiB window, without the header and
    // Adler-32 trailer that UncompressFile expects.
    EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound depends on the settings, so it is taken after deflateInit2. Room for the worst
    // case lets a single deflate call with Z_FINISH reach the end of the stream.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the worst-case buffer to the bytes really produced, so that no padding follows the
    // stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

// The parameter is the number of uncompressed bytes to send through both files.
class CompressedRoundTripTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CompressedRoundTripTest, inflatesWhatWasDeflatedUnderAValidHeader) {
    const std::string data = sampleBytes(GetParam());
    const std::string stored = compressed(data);
    // The smallest possible parts outside the deflate data: the stored length, the zlib header and
    // the Adler-32 trailer. It also keeps the indexing below in range.
    ASSERT_GE(stored.size(), 4u + 2u + 4u);
    EXPECT_EQ(u32At(stored, 0), data.size());
    // zlib header: deflate with a 32 KiB window at zlib's default level (what
    // level -1 means), no preset dictionary, check bits valid.
    const auto cmf = static_cast<std::uint8_t>(stored[4]);
    const auto flg = static_cast<std::uint8_t>(stored[5]);
    // The low four bits, 8, name deflate; the high four, 7, give a window of 2 to the power 7 + 8,
    // or 32768 bytes.
    EXPECT_EQ(cmf, 0x78);
    EXPECT_EQ(flg, 0x9C);
    // 0x78 * 256 + 0x9C is 30876, which is 31 * 996.
    EXPECT_EQ((cmf * 256 + flg) % 31, 0);
    // Adler-32 trailer, big-endian, over the uncompressed bytes.
    const std::uint32_t adler =
        static_cast<std::uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    const std::size_t t = stored.size() - 4;
    // Checking the first and last trailer bytes is enough to tell the byte order for most sums.
    // For empty data the Adler-32 is 1, so the trailer is 00 00 00 01.
    EXPECT_EQ(static_cast<std::uint8_t>(stored[t]), adler >> 24);
    EXPECT_EQ(static_cast<std::uint8_t>(stored[t + 3]), adler & 0xFF);

    const Inflated back = inflateAll(stored);
    EXPECT_FALSE(back.failed);
    EXPECT_EQ(back.bytes, data);
}

// The sizes cover nothing, one byte, text alone just short of a 4096 block, exactly the 65536
// passed to both opens, and lengths that need several buffers of that size.
INSTANTIATE_TEST_SUITE_P(Sizes, CompressedRoundTripTest,
                         ::testing::Values(0u, 1u, 4095u, 65536u, 100000u, 3u * 1024u * 1024u + 17u));

TEST(CompressFileTest, anEmptyFileIsALengthZeroAndAnEmptyStream) {
    const std::string stored = compressed("");
    EXPECT_EQ(u32At(stored, 0), 0u);
    auto source = makeRef<filetest::RecordingFile>(stored);
    auto file = makeRef<UncompressFile>();
    ASSERT_TRUE(file->open(source.get()));
    EXPECT_EQ(file->size(), 0);
    char out[8];
    EXPECT_EQ(file->read(out, 8), 0);
    // Even a read that yields no bytes has to consume the empty stream and its trailer, so that
    // the source stands behind them.
    EXPECT_EQ(source->tell(), static_cast<std::int32_t>(stored.size()));
}

TEST(CompressFileTest, tellAndSizeCountUncompressedBytesAndCloseStoresTheLength) {
    const std::string data = sampleBytes(100000);
    auto out = makeRef<filetest::RecordingFile>();
    auto file = makeRef<CompressFile>();
    ASSERT_TRUE(file->open(out.get()));
    // open writes a zero as placeholder, because the final length is not known until close.
    EXPECT_EQ(u32At(out->bytes(), 0), 0u);
    ASSERT_EQ(file->write(data.data(), 100000), 100000);
    EXPECT_EQ(file->tell(), 100000);
    EXPECT_EQ(file->size(), 100000);
    ASSERT_TRUE(file->close());
    EXPECT_EQ(u32At(out->bytes(), 0), 100000u);
    // Filling in the length means going back to the front. close must then return to the end, or
    // the next write to the destination would overwrite the stream.
    EXPECT_EQ(out->tell(), static_cast<std::int32_t>(out->bytes().size()));
}

TEST(CompressFileTest, seeksForwardWithZeroesAndRefusesBackwards) {
    auto out = makeRef<filetest::RecordingFile>();
    auto file = makeRef<CompressFile>();
    ASSERT_TRUE(file->open(out.get()));
    file->write("0123456789", 10);
    // A deflate stream can only be extended, so the gap from 10 to 20 becomes ten zero bytes and a
    // backward seek has nothing to work with. A refused seek leaves the position at 20.
    EXPECT_EQ(file->seek(20), 20);
    EXPECT_EQ(file->seek(5), -1);
    EXPECT_EQ(file->seekRelative(-1), -1);
    EXPECT_EQ(file->tell(), 20);
    file->write("!", 1);
    ASSERT_TRUE(file->close());
    EXPECT_EQ(inflateAll(out->bytes()).bytes, std::string("0123456789") + std::string(10, '\0') + "!");
}

TEST(CompressFileTest, keepsWhatFollowsInTheDestination) {
    // A record, a compressed block, then more records in one file.
    auto out = makeRef<filetest::RecordingFile>();
    // Moves the block to offset 4, so a length patched at offset 0 would overwrite this record.
    out->write("HEAD", 4);
    const std::string data = sampleBytes(70000);
    {
        auto file = makeRef<CompressFile>();
        ASSERT_TRUE(file->open(out.get()));
        file->write(data.data(), static_cast<std::int32_t>(data.size()));
    }  // destroying the file finishes its data
    // Lands right behind the trailer only if the destructor both finished the stream and put the
    // destination back at its end.
    out->write("TAIL", 4);
    const std::string stored = out->bytes();
    EXPECT_EQ(stored.substr(0, 4), "HEAD");
    EXPECT_EQ(u32At(stored, 4), data.size());
    EXPECT_EQ(stored.substr(stored.size() - 4), "TAIL");

    auto source = makeRef<filetest::RecordingFile>(stored);
    source->seek(4);
    auto file = makeRef<UncompressFile>();
    ASSERT_TRUE(file->open(source.get()));
    std::string back(data.size() + 100, '\0');
    // A read past the data answers the bytes produced and leaves the source
    // right behind the stream.
    EXPECT_EQ(file->read(back.data(), static_cast<std::int32_t>(back.size())), static_cast<std::int32_t>(data.size()));
    back.resize(data.size());
    EXPECT_EQ(back, data);
    // Offset size - 4 is the first byte of "TAIL". Input read ahead past the stream has to be
    // given back by the time the read returns, even before close.
    EXPECT_EQ(source->tell(), static_cast<std::int32_t>(stored.size() - 4));
    file->close();
    char tail[4];
    ASSERT_EQ(source->read(tail, 4), 4);
    EXPECT_EQ(std::string(tail, 4), "TAIL");
}

TEST(CompressFileTest, worksOverBufferedFilesBothWays) {
    auto disk = makeRef<filetest::RecordingFile>();
    const std::string data = sampleBytes(50000, 7);
    {
        auto buffered = makeRef<BufferedFile>();
        ASSERT_TRUE(buffered->open(disk.get(), 4096));
        // Puts the stored length at offset 1. Patching it at close then sends the buffered file
        // backwards and forwards again while it is writing.
        buffered->write("H", 1);
        auto file = makeRef<CompressFile>();
        ASSERT_TRUE(file->open(buffered.get()));
        // Three-byte pieces never line up with the 4096 window, and the last one is short: 50000
        // is 3 * 16666 + 2.
        for (std::size_t at = 0; at < data.size(); at += 3) {
            const auto n = static_cast<std::int32_t>(std::min<std::size_t>(3, data.size() - at));
            ASSERT_EQ(file->write(data.data() + at, n), n);
        }
        ASSERT_TRUE(file->close());
        // Must follow the close of the compressing file, which still has the end of its stream to
        // write.
        buffered->write("T", 1);
        ASSERT_TRUE(buffered->close());
    }
    auto buffered = makeRef<BufferedFile>();
    // Has to precede open, since the buffered file counts its offsets from where the inner file
    // stands at that moment.
    disk->seek(0);
    ASSERT_TRUE(buffered->open(disk.get(), 4096));
    EXPECT_EQ(buffered->getc(), 'H');
    auto file = makeRef<UncompressFile>();
    ASSERT_TRUE(file->open(buffered.get()));
    std::string back(data.size(), '\0');
    std::int32_t total = 0;
    while (total < static_cast<std::int32_t>(data.size())) {
        // 50000 is 7 * 7142 + 6, so the last call asks for one byte more than is left and gets 6.
        // That call meets the end of the stream, and the next byte of the buffered file must then
        // be 'T'.
        const std::int32_t got = file->read(back.data() + total, 7);
        ASSERT_GT(got, 0);
        total += got;
    }
    EXPECT_EQ(back, data);
    file->close();
    EXPECT_EQ(buffered->getc(), 'T');
}

TEST(CompressFileTest, changingTheLevelMidwayStillRoundTrips) {
    const std::string first = sampleBytes(80000, 3);
    const std::string second = sampleBytes(80000, 4);
    auto out = makeRef<filetest::RecordingFile>();
    auto file = makeRef<CompressFile>();
    // A small buffer of 1024 makes the output pass through many times, also around the level
    // changes.
    ASSERT_TRUE(file->open(out.get(), 1024));
    file->write(first.data(), static_cast<std::int32_t>(first.size()));
    // Blocks made at different levels may share one zlib stream, and the reader needs no notice of
    // it. Level 0 later stores its bytes without compressing them.
    EXPECT_TRUE(file->setLevel(9));
    file->write(second.data(), static_cast<std::int32_t>(second.size()));
    EXPECT_TRUE(file->setLevel(0));
    file->write(first.data(), 1000);
    ASSERT_TRUE(file->close());
    EXPECT_EQ(inflateAll(out->bytes()).bytes, first + second + first.substr(0, 1000));
}

TEST(CompressFileTest, aFailingDestinationIsReportedNotHidden) {
    auto out = makeRef<filetest::RecordingFile>();
    out->failWritesAfter = 1;  // takes the length placeholder only
    auto file = makeRef<CompressFile>();
    ASSERT_TRUE(file->open(out.get(), 256));
    // Noise, so that deflate has output to pass on.
    const std::string data = sampleBytes(8192 * 10);
    std::int32_t answer = 0;
    // The offset 8192 * i + 4096 picks the odd, noisy blocks of the sample. The loop allows
    // several writes because deflate may hold output back, so the first ones can succeed before
    // the destination refuses.
    for (int i = 0; i < 10 && answer >= 0; ++i) answer = file->write(data.data() + 8192 * i + 4096, 4096);
    EXPECT_EQ(answer, -1);
    // The failure has to reach the caller at close too, since the stored data is incomplete.
    EXPECT_FALSE(file->close());
}

TEST(CompressFileTest, refusesToGrowPastTheLengthLimit) {
    auto out = makeRef<filetest::RecordingFile>();
    auto file = makeRef<CompressFile>();
    ASSERT_TRUE(file->open(out.get()));
    char byte = 0;
    // The size is checked before the bytes are looked at.
    EXPECT_EQ(file->write(&byte, static_cast<std::int32_t>(kMaxUncompressedLength) + 1), -1);
    // A seek this far would have to write zeros up to the target, so the limit applies to it as
    // well.
    EXPECT_EQ(file->seek(static_cast<std::int32_t>(kMaxUncompressedLength) + 1), -1);
    // Neither refusal puts the file into a failed state; it goes on taking writes.
    EXPECT_EQ(file->write("ok", 2), 2);
}

TEST(CompressFileTest, closedOrRefusedAnswersFailure) {
    auto file = makeRef<CompressFile>();
    EXPECT_EQ(file->write("a", 1), -1);
    EXPECT_EQ(file->seek(0), -1);
    EXPECT_EQ(file->flush(), -1);
    char out[1];
    EXPECT_EQ(file->read(out, 1), -1);
    EXPECT_FALSE(file->open(nullptr, 65536));
    auto dest = makeRef<filetest::RecordingFile>();
    EXPECT_FALSE(file->open(dest.get(), 0));
    EXPECT_EQ(file->className(), "CompressFile");
}

TEST(UncompressFileTest, seekingBackStartsOverFromTheDataStart) {
    const std::string data = sampleBytes(200000);
    // Three bytes in front make the block start at 3, so starting over has to return to where open
    // found it and not to offset 0.
    const std::string stored = std::string("PRE") + compressed(data);
    auto source = makeRef<filetest::RecordingFile>(stored);
    source->seek(3);
    auto file = makeRef<UncompressFile>();
    ASSERT_TRUE(file->open(source.get()));
    EXPECT_EQ(file->seek(5000), 5000);
    EXPECT_EQ(file->tell(), 5000);
    const int seeksBefore = source->seeks;
    // Inflating only runs forward. Going from 5000 back to 100 means seeking the source to the
    // start of the data and inflating the first 100 bytes again, which the seek counter reveals.
    EXPECT_EQ(file->seek(100), 100);
    EXPECT_GT(source->seeks, seeksBefore);
    char out[50];
    ASSERT_EQ(file->read(out, 50), 50);
    EXPECT_EQ(std::string(out, 50), data.substr(100, 50));
    // The read of 50 bytes ended at 150, and 150 + 100000 is 100150.
    EXPECT_EQ(file->seekRelative(100000), 100150);
    ASSERT_EQ(file->read(out, 50), 50);
    EXPECT_EQ(std::string(out, 50), data.substr(100150, 50));
    EXPECT_EQ(file->seekFromEnd(-10), 199990);
    ASSERT_EQ(file->read(out, 50), 10);
    EXPECT_EQ(std::string(out, 10), data.substr(199990));
    // Seeking past the end stops at the end.
    EXPECT_EQ(file->seek(300000), 200000);
    // A negative target is refused, whereas one past the end is cut to the end.
    EXPECT_EQ(file->seek(-1), -1);
}

TEST(UncompressFileTest, flushGivesBackUnreadInputAndReadingGoesOn) {
    const std::string data = sampleBytes(300000);
    const std::string stored = compressed(data) + "TAIL";
    auto source = makeRef<filetest::RecordingFile>(stored);
    auto file = makeRef<UncompressFile>();
    ASSERT_TRUE(file->open(source.get(), 4096));
    std::string back(data.size(), '\0');
    ASSERT_EQ(file->read(back.data(), 1000), 1000);
    // The source may already stand beyond what 1000 bytes of output needed, because input is taken
    // up to 4096 bytes at a time.
    const std::int32_t before = source->tell();
    EXPECT_EQ(file->flush(), 0);
    // Giving back input can only move the source backwards. Equality is allowed for the case where
    // nothing was left unread.
    EXPECT_LE(source->tell(), before);
    // Continues from byte 1000, which works only if the input given back is read again and the
    // inflate state survived the flush.
    ASSERT_EQ(file->read(back.data() + 1000, static_cast<std::int32_t>(data.size()) - 1000),
              static_cast<std::int32_t>(data.size()) - 1000);
    EXPECT_EQ(back, data);
    EXPECT_EQ(source->tell(), static_cast<std::int32_t>(stored.size() - 4));
}

TEST(UncompressFileTest, truncatedInputFailsCleanly) {
    const std::string data = sampleBytes(100000);
    const std::string stored = compressed(data);
    // Cuts of 0 and 3 break the stored length, 4 leaves a length without a stream, and 6 stops
    // after the zlib header. Losing 5 bytes takes the trailer and the last deflate byte; losing 1
    // damages just the trailer.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{6}, stored.size() / 2,
                            stored.size() - 5, stored.size() - 1}) {
        SCOPED_TRACE(cut);
        const Inflated back = inflateAll(stored.substr(0, cut));
        EXPECT_TRUE(back.failed);
        // With only the trailer damaged, all the data could be inflated. The read that reaches the
        // end must still answer -1, so its piece is not counted and the result stays shorter than
        // the data.
        EXPECT_LT(back.bytes.size(), data.size());
    }
}

TEST(UncompressFileTest, corruptDataFailsCleanly) {
    const std::string data = sampleBytes(100000);
    const std::string stored = compressed(data);
    // Offset 4 is the first zlib header byte, 10 and a third of the way lie in the deflate data,
    // and size - 2 is in the Adler-32 trailer, where the data itself inflates correctly and only
    // the checksum disagrees.
    for (std::size_t at : {std::size_t{4}, std::size_t{10}, stored.size() / 3, stored.size() - 2}) {
        SCOPED_TRACE(at);
        std::string broken = stored;
        // XOR with a nonzero value changes the byte whatever it held.
        broken[at] = static_cast<char>(broken[at] ^ 0x55);
        const Inflated back = inflateAll(broken);
        EXPECT_TRUE(back.failed);
    }
}

TEST(UncompressFileTest, aStoredLengthThatDisagreesWithTheStreamFails) {
    const std::string data = sampleBytes(5000);
    const std::string stored = compressed(data);
    for (std::uint32_t claimed : {0u, 1u, 4999u, 5001u, 100000u}) {
        SCOPED_TRACE(claimed);
        std::string changed = stored;
        // Writes the claim lowest byte first, as CompressFile stores it: 4999 is 0x1387 and
        // becomes 87 13 00 00.
        for (int i = 0; i < 4; ++i) changed[static_cast<std::size_t>(i)] = static_cast<char>(claimed >> (8 * i));
        EXPECT_TRUE(inflateAll(changed).failed);
    }
}

TEST(UncompressFileTest, aHugeStoredLengthIsRefusedAtOpen) {
    // One past the limit, then two values that would turn negative as signed 32-bit sizes.
    for (std::uint32_t claimed : {kMaxUncompressedLength + 1, 0x80000000u, 0xFFFFFFFFu}) {
        std::string stored = compressed("abc");
        for (int i = 0; i < 4; ++i) stored[static_cast<std::size_t>(i)] = static_cast<char>(claimed >> (8 * i));
        auto source = makeRef<filetest::RecordingFile>(stored);
        auto file = makeRef<UncompressFile>();
        EXPECT_FALSE(file->open(source.get()));
        // The refusing file is still alive here, so a count of 1 shows that it kept no reference
        // to the source.
        EXPECT_EQ(source->refCount(), 1);
    }
}

TEST(UncompressFileTest, closedOrRefusedAnswersFailure) {
    auto file = makeRef<UncompressFile>();
    char out[4];
    EXPECT_EQ(file->read(out, 4), -1);
    EXPECT_EQ(file->write("a", 1), -1);
    EXPECT_EQ(file->seek(0), -1);
    EXPECT_EQ(file->flush(), -1);
    EXPECT_FALSE(file->open(nullptr));
    auto source = makeRef<filetest::RecordingFile>(compressed("abc"));
    EXPECT_FALSE(file->open(source.get(), 0));
    ASSERT_TRUE(file->open(source.get()));
    // Writing is refused on an open file too, not just on a closed one.
    EXPECT_EQ(file->write("a", 1), -1);
    EXPECT_EQ(file->className(), "UncompressFile");
}

TEST(UnzipFileTest, inflatesRawDeflateFromAFileAndFromMemory) {
    const std::string data = sampleBytes(150000);
    // Bytes on both sides imitate an archive: the position of the source at open, 5, selects the
    // start, and what follows the stream must not be taken as data.
    const std::string member = std::string("LOCAL") + rawDeflate(data) + "NEXT";

    auto disk = makeRef<filetest::RecordingFile>(member);
    disk->seek(5);
    auto fromFile = makeRef<UnzipFile>();
    ASSERT_TRUE(fromFile->open(disk.get(), static_cast<std::uint32_t>(data.size()), 4096));
    EXPECT_FALSE(fromFile->isInMemory());

    auto ram = makeRef<RamFile>();
    ASSERT_TRUE(ram->openReadOnly(member.data(), static_cast<std::int32_t>(member.size())));
    ram->seek(5);
    auto fromMemory = makeRef<UnzipFileRam>();
    ASSERT_TRUE(fromMemory->open(ram.get(), static_cast<std::uint32_t>(data.size())));
    EXPECT_TRUE(fromMemory->isInMemory());

    // The cast gives both pointers one type, which the braced list needs, and lets the same checks
    // run on the windowed and the in-memory reader.
    for (UnzipFile* file : {fromFile.get(), static_cast<UnzipFile*>(fromMemory.get())}) {
        EXPECT_EQ(file->size(), static_cast<std::int32_t>(data.size()));
        std::string back(data.size() + 10, '\0');
        ASSERT_EQ(file->read(back.data(), static_cast<std::int32_t>(back.size())),
                  static_cast<std::int32_t>(data.size()));
        back.resize(data.size());
        EXPECT_EQ(back, data);
        EXPECT_EQ(file->seek(70000), 70000);
        // Both seeks go backwards, from the end to 70000 and from there to 10, so each reader has
        // to start over twice.
        EXPECT_EQ(file->seek(10), 10);
        char out[20];
        ASSERT_EQ(file->read(out, 20), 20);
        EXPECT_EQ(std::string(out, 20), data.substr(10, 20));
        // The in-memory class answers the same name as its base.
        EXPECT_EQ(file->className(), "UnzipFile");
    }
}

TEST(UnzipFileTest, anIncompressibleMemberInMemoryIsReadWhole) {
    // Stored blocks make the data longer than the member's uncompressed size.
    std::string noise(100000, '\0');
    std::uint32_t state = 9;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    const std::string member = rawDeflate(noise);
    // Guards the premise of the case: without the extra block headers it would not test anything
    // special.
    ASSERT_GT(member.size(), noise.size());
    auto ram = makeRef<RamFile>();
    ASSERT_TRUE(ram->openReadOnly(member.data(), static_cast<std::int32_t>(member.size())));
    auto file = makeRef<UnzipFile>();
    // The size passed is that of the inflated data. Loading only that many input bytes would cut
    // the stream short, so the in-memory reader must not use it as the input length.
    ASSERT_TRUE(file->openInMemory(ram.get(), static_cast<std::uint32_t>(noise.size())));
    std::string back(noise.size(), '\0');
    ASSERT_EQ(file->read(back.data(), static_cast<std::int32_t>(back.size())), static_cast<std::int32_t>(noise.size()));
    EXPECT_EQ(back, noise);
}

TEST(UnzipFileTest, truncatedOrMisSizedMembersFail) {
    const std::string data = sampleBytes(40000);
    const std::string member = rawDeflate(data);
    struct Case {
        std::size_t bytes;
        std::uint32_t size;
    };
    // Half a member with the right size, then the whole member with a size one too small and one
    // too large.
    for (const Case c : {Case{member.size() / 2, 40000u}, Case{member.size(), 39999u}, Case{member.size(), 40001u}}) {
        SCOPED_TRACE(c.size);
        const std::string cut = member.substr(0, c.bytes);
        auto ram = makeRef<RamFile>();
        ASSERT_TRUE(ram->openReadOnly(cut.data(), static_cast<std::int32_t>(cut.size())));
        auto file = makeRef<UnzipFile>();
        // open accepts a wrong size, because the disagreement can only show once the data is
        // inflated.
        ASSERT_TRUE(file->openInMemory(ram.get(), c.size));
        std::string back(50000, '\0');
        // The buffer exceeds each claimed size, so one read runs to the end and has to answer -1
        // instead of a partial count.
        EXPECT_EQ(file->read(back.data(), 50000), -1);
        auto disk = makeRef<filetest::RecordingFile>(cut);
        ASSERT_TRUE(file->open(disk.get(), c.size, 1000));
        EXPECT_EQ(file->read(back.data(), 50000), -1);
    }
    auto file = makeRef<UnzipFile>();
    auto disk = makeRef<filetest::RecordingFile>(member);
    // The limit that UncompressFile applies to a stored length holds here for the size the caller
    // passes.
    EXPECT_FALSE(file->open(disk.get(), kMaxUncompressedLength + 1));
    EXPECT_FALSE(file->open(nullptr, 10));
}
