// Feeds bytes to the text input stream and reads every kind of value until the
// stream fails at the end, then reads the same bytes as a binary stream (tagged
// header, strings, numbers). The first byte chooses the format flags, the
// width for words and the kind of file. Aborts when a stream's position leaves
// the file or a read hands back more than the input holds.

#include <cstdint>
#include <cstdlib>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/TIStream.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkPosition(Stream& stream, std::int32_t length) {
    const std::int32_t position = stream.tell();
    check(position >= 0 && position <= length);
}

void readText(File* file, std::uint8_t control, std::int32_t length) {
    TIStream in(true, file);
    static constexpr std::int32_t kFlagChoices[4] = {0, Stream::kHexadecimal, Stream::kOctal, Stream::kDecimal};
    in.setFlags((control & 1) != 0 ? 0 : Stream::kSkipWhite);
    in.addFlags(kFlagChoices[(control >> 1) & 3]);
    const std::int32_t width = (control >> 3) & 7;

    const std::int64_t maxSteps = 8 * static_cast<std::int64_t>(length) + 64;
    for (std::int64_t step = 0; step < maxSteps; ++step) {
        switch (step % 12) {
            case 0: {
                std::int32_t value = 0;
                in.readInt(value);
                break;
            }
            case 1: {
                float value = 0;
                in.readFloat(value);
                break;
            }
            case 2: {
                String word;
                in.setWidth(width);
                in.readString(word);
                check(static_cast<std::int64_t>(word.length()) <= length);
                break;
            }
            case 3: {
                bool value = false;
                in.readBool(value);
                break;
            }
            case 4: {
                char c = 0;
                in.readChar(c);
                if (!in.good()) break;
                in.peek();
                in.unget(c);
                if (!in.good()) break;
                // A character put back while a look-ahead is held reads back as itself.
                char again = 0;
                in.readChar(again);
                check(in.good() && again == c);
                break;
            }
            case 5: {
                char line[8];
                in.setLineMode((step & 1) != 0);
                in.getLine(line, sizeof line, '\n');
                check(in.gcount() <= 8);
                break;
            }
            case 6: {
                std::int16_t value = 0;
                in.readShort(value);
                break;
            }
            case 7: {
                std::uint32_t value = 0;
                in.readUInt(value);
                break;
            }
            case 8: {
                double value = 0;
                in.readDouble(value);
                break;
            }
            case 9: {
                std::uint16_t value = 0;
                in.readUShort(value);
                break;
            }
            case 10:
                in.peek();
                break;
            default: {
                char bytes[3];
                in.read(bytes, 3);
                check(in.gcount() <= 3);
                break;
            }
        }
        if (in.failed()) {
            if (in.atEnd() || in.isBad()) break;
            // Step over the byte that stopped the read and go on.
            in.clearState();
            in.get();
        }
        checkPosition(in, length);
        if (in.atEnd()) break;
    }
}

void readBinary(File* file, std::int32_t length) {
    BIStream in(true, file);
    in.seek(0);
    StreamHeader header;
    header.read(in);
    check(static_cast<std::int64_t>(header.tag.length()) < StreamHeader::kMaxTagBytes);
    while (!in.failed()) {
        String text;
        in.readString(text);
        check(static_cast<std::int64_t>(text.length()) <= length);
        std::int32_t number = 0;
        in.readInt(number);
        double value = 0;
        in.readDouble(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 24)) return 0;
    const std::uint8_t control = data[0];
    const auto length = static_cast<std::int32_t>(size - 1);
    Ref<File> file;
    if ((control & 0x80) != 0) {
        String text;
        if (length > 0) {
            text.resize(static_cast<std::uint32_t>(length), '\0');
            for (std::int32_t i = 0; i < length; ++i)
                text[static_cast<std::uint32_t>(i)] = static_cast<char>(data[1 + i]);
        }
        file = makeRef<StringFile>(text);
    } else {
        auto ram = makeRef<RamFile>();
        ram->openReadOnly(data + 1, length);
        file = ram;
    }
    readText(file.get(), control, length);
    readBinary(file.get(), length);
    return 0;
}
