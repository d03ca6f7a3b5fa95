// The plain attribute form from outside bytes (actors, vehicles and items
// carry it): what was read in full writes back as the same value bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/core/attribs/Attributes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    Attributes record;
    readAttributes(in, record);
    if (in.failed()) return 0;
    Ref<StringFile> copy = makeRef<StringFile>();
    BOStream out(true, copy.get());
    writeAttributes(out, record);
    const String& bytes = copy->text();
    if (bytes.length() != static_cast<std::uint32_t>(Attributes::kPlainSize) ||
        std::memcmp(bytes.c_str() + 4, data + 4, Attributes::kValueSize) != 0) {
        __builtin_trap();
    }
    return 0;
}
