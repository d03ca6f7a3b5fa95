// Replay frames from outside bytes: a damaged one leaves an empty frame and
// a failed stream; one that reads writes the bytes it read, except that the
// header's command count (bytes 16-17) is the leading count the reader kept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "game/net/CommandFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    auto file = makeRef<RamFile>();
    file->openReadOnly(data, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    CommandFrame frame;
    if (!frame.read(in)) {
        if (!in.failed() || frame.count() != 0 || !frame.blocks().empty()) __builtin_trap();
        return 0;
    }
    const std::int64_t left = in.bytesLeft();
    Ref<StringFile> written = makeRef<StringFile>();
    {
        BOStream out(true, written.get());
        if (!frame.write(out)) __builtin_trap();
    }
    const std::string bytes(written->text().c_str(), written->text().length());
    if (left >= 0 && bytes.size() + static_cast<std::size_t>(left) != size) __builtin_trap();
    if (bytes.size() < 18 || bytes.size() > size) __builtin_trap();
    std::string expected(reinterpret_cast<const char*>(data), bytes.size());
    // The count in the header follows the leading count, whatever the header said.
    expected[16] = static_cast<char>(data[0]);
    expected[17] = static_cast<char>(data[1]);
    if (bytes != expected) __builtin_trap();
    return 0;
}
