// A binary stream over a StringFile appends to the text without calling the
// File. Whatever the stream or the file is asked, that must give what the
// plain path gives: the same bytes, answers, states, width and look-ahead as
// a stream over a plain File kept in a std::string, and a text handed out
// earlier that stays as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/tests/TestFiles.h"

namespace {

/// What a StringFile does, written plainly over a std::string: reads stop at
/// the end, writes past it fill the gap with NULs, negative seeks are refused.
class ModelFile : public File {
public:
    explicit ModelFile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int32_t seek(std::int32_t position) override {
        if (position < 0) return -1;
        position_ = position;
        return position_;
    }
    std::int32_t read(void* buffer, std::int32_t count) override {
        if (count < 0) return -1;
        std::int32_t n = 0;
        while (n < count && static_cast<std::size_t>(position_) < bytes_.size()) {
            static_cast<char*>(buffer)[n++] = bytes_[static_cast<std::size_t>(position_++)];
        }
        return n;
    }
    std::int32_t write(const void* buffer, std::int32_t count) override {
        if (count < 0) return -1;
        for (std::int32_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(position_++);
            if (at >= bytes_.size()) bytes_.resize(at + 1, '\0');
            bytes_[at] = static_cast<const char*>(buffer)[i];
        }
        return count;
    }
    std::int32_t size() override { return static_cast<std::int32_t>(bytes_.size()); }
    std::int32_t tell() override { return position_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::int32_t position_ = 0;
};

/// One side of the comparison: a file, a stream writing to it and one reading it.
template <typename FileType>
struct Side {
    explicit Side(Ref<FileType> f) : file(std::move(f)), out(true, file.get()), in(true, file.get()) {}
    Ref<FileType> file;
    BOStream out;
    BIStream in;
    /// Answers of the last step.
    std::vector<std::int64_t> answers;
};

std::string bytesOfText(const StringFile& file) { return bytesOf(file.text()); }
std::string bytesOfText(const ModelFile& file) { return file.bytes(); }

/// The bytes of a value, drawn so that every size and both signs turn up.
std::vector<char> randomBytes(std::mt19937& rng, std::size_t count) {
    std::vector<char> bytes(count);
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

/// One random step, the same on both sides: the choice is drawn once by the caller.
template <typename FileType>
void step(Side<FileType>& side, std::uint32_t choice, std::uint64_t value, const std::vector<char>& bytes,
          std::int32_t where) {
    BOStream& out = side.out;
    std::vector<std::int64_t>& answers = side.answers;
    answers.clear();
    const auto count = static_cast<std::int32_t>(bytes.size());
    switch (choice) {
        case 0:
            out.writeByte(static_cast<std::uint8_t>(value)).writeBool((value & 256) != 0);
            break;
        case 1:
            out.writeChar(static_cast<char>(value)).writeSignedByte(static_cast<std::int8_t>(value >> 8));
            break;
        case 2:
            out.writeShort(static_cast<std::int16_t>(value)).writeUShort(static_cast<std::uint16_t>(value >> 16));
            break;
        case 3:
            out.writeInt(static_cast<std::int32_t>(value)).writeUInt(static_cast<std::uint32_t>(value >> 32));
            break;
        case 4: {
            float f;
            const auto bits = static_cast<std::uint32_t>(value);
            std::memcpy(&f, &bits, sizeof f);
            out.writeFloat(f).writeLong(static_cast<std::int32_t>(value >> 3));
            break;
        }
        case 5: {
            double d;
            std::memcpy(&d, &value, sizeof d);
            out.writeDouble(d).writeInt64(static_cast<std::int64_t>(value)).writeUInt64(~value);
            break;
        }
        case 6:
            out.write(bytes.data(), count);
            break;
        case 7:
            // A negative count, or no buffer for a positive one: refused.
            if ((value & 1) != 0) {
                out.write(bytes.data(), -1 - count);
            } else {
                out.write(nullptr, count + 1);
            }
            break;
        case 8:
            out.writeString(String(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
            break;
        case 9:
            answers.push_back(out.seek(where));
            break;
        case 10:
            answers.push_back(out.seekRelative(where - side.file->size() / 2));
            break;
        case 11:
            answers.push_back(out.seekFromEnd(where - side.file->size() - 2));
            break;
        case 12:
            answers.push_back(out.tell());
            break;
        case 13: {
            // Reading moves the file the writer writes to.
            std::uint16_t read = 0;
            side.in.readUShort(read);
            answers.push_back(read);
            answers.push_back(side.in.state());
            side.in.clearState();
            break;
        }
        case 14:
            answers.push_back(side.file->peek());
            break;
        case 15:
            out.setWidth(static_cast<std::int32_t>(value % 9));
            if ((value & 16) != 0) out.addFlags(Stream::kUnitBuffering);
            if ((value & 32) != 0) out.removeFlags(Stream::kUnitBuffering);
            break;
        case 16:
            // Rarely a failed stream, which must write nothing.
            if (value % 8 == 0) out.setState(Stream::kFail);
            if (value % 8 == 1) out.setState(Stream::kBad);
            break;
        case 17:
            out.clearState();
            break;
        case 18: {
            // A copy of the stream shares the file and writes where it stands.
            BOStream copy(out);
            copy.writeInt(static_cast<std::int32_t>(value));
            answers.push_back(copy.state());
            answers.push_back(copy.width());
            break;
        }
        case 19:
            answers.push_back(side.file->write(bytes.data(), count));
            break;
        default:
            out.writeString(String()).writeUInt(static_cast<std::uint32_t>(value));
            break;
    }
}

constexpr std::uint32_t kChoices = 21;

}  // namespace

TEST(TextAppendTest, aStreamOverAStringFileActsAsOverAPlainFile) {
    std::mt19937 rng(1907);
    for (int round = 0; round < 400; ++round) {
        // Sometimes a text the caller still holds, which the first write must not change.
        const std::string start = rng() % 3 == 0 ? std::string(rng() % 40, 'S') : std::string();
        const String callers(start.c_str(), static_cast<std::uint32_t>(start.size()));
        Side<StringFile> fast(makeRef<StringFile>(callers));
        Side<ModelFile> model(makeRef<ModelFile>(start));
        // A text handed out along the way, and its bytes then.
        String heldText;
        std::string heldBytes;
        const int steps = 1 + static_cast<int>(rng() % 120);
        for (int i = 0; i < steps; ++i) {
            const std::uint32_t choice = rng() % kChoices;
            const std::uint64_t value = (std::uint64_t{rng()} << 32) | rng();
            const std::vector<char> bytes = randomBytes(rng, rng() % 4 == 0 ? rng() % 300 : rng() % 24);
            const auto where = static_cast<std::int32_t>(rng() % (fast.file->size() + 8)) - 2;
            step(fast, choice, value, bytes, where);
            step(model, choice, value, bytes, where);
            if (rng() % 16 == 0) {
                heldText = fast.file->text();
                heldBytes = bytesOf(heldText);
            }
            const std::string at = "round " + std::to_string(round) + " step " + std::to_string(i) + " choice " +
                                   std::to_string(choice);
            ASSERT_EQ(bytesOfText(*fast.file), bytesOfText(*model.file)) << at;
            ASSERT_EQ(fast.answers, model.answers) << at;
            ASSERT_EQ(fast.out.state(), model.out.state()) << at;
            ASSERT_EQ(fast.out.width(), model.out.width()) << at;
            ASSERT_EQ(fast.file->tell(), model.file->tell()) << at;
            ASSERT_EQ(fast.file->lookAhead(), model.file->lookAhead()) << at;
            ASSERT_EQ(bytesOf(heldText), heldBytes) << at;
            ASSERT_EQ(bytesOf(callers), start) << at;
        }
    }
}

TEST(TextAppendTest, aTextHandedOutKeepsItsBytesAndTerminatorAsWritesGoOn) {
    // Room is left at the end of the text; a copy taken there shares it,
    // so the next write must copy the text first, terminator included.
    auto file = makeRef<StringFile>();
    BOStream out(true, file.get());
    out.writeUInt(0x04030201u);
    const String held = file->text();
    ASSERT_GT(held.capacity(), held.length());
    out.writeUInt(0x08070605u).writeByte(9);
    EXPECT_EQ(bytesOf(held), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(held.c_str()[held.length()], '\0');
    EXPECT_EQ(bytesOf(file->text()), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9));
}

TEST(TextAppendTest, aKindOfStringFileIsWrittenThroughItsOwnWrite) {
    // A class made from StringFile may write otherwise: every write reaches it.
    class CountingFile : public StringFile {
    public:
        std::int32_t write(const void* buffer, std::int32_t count) override {
            ++writes;
            return StringFile::write(buffer, count);
        }
        int writes = 0;
    };
    auto file = makeRef<CountingFile>();
    BOStream out(true, file.get());
    out.writeInt(1).writeString("ab").writeDouble(2.0);
    EXPECT_EQ(file->writes, 4);
    BOStream copy(out);
    copy.writeByte(1);
    EXPECT_EQ(file->writes, 5);
}
