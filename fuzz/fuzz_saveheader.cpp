// A saved game's header from outside bytes. A header that reads must write
// again and read back to the same texts and values.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "game/save_header/SaveHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The size is cast to std::int32_t below, so anything above that type's maximum is turned away
    // before the cast.
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(data, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    SaveHeader header;
    // A failed read is an ordinary result for arbitrary bytes and ends the run quietly. Past this
    // point a failed write or reread traps, because the reader has already accepted these values.
    if (!header.read(in)) return 0;
    Ref<StringFile> again = makeRef<StringFile>();
    BOStream out(true, again.get());
    if (!header.write(out)) __builtin_trap();
    const String bytes = again->text();
    Ref<RamFile> back = makeRef<RamFile>();
    back->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
    BIStream reread(true, back.get());
    SaveHeader copy;
    if (!copy.read(reread)) __builtin_trap();
    // The floats are compared by their bytes: a NaN taken from the input differs from itself under
    // !=, and would trap even when it came back unchanged.
    if (copy.campaignSave != header.campaignSave || copy.speechFile != header.speechFile ||
        copy.leaderName != header.leaderName || copy.location != header.location || copy.dateText != header.dateText ||
        copy.description != header.description ||
        std::memcmp(copy.portraitValues.data(), header.portraitValues.data(), sizeof(float) * SaveHeader::kPortraits) !=
            0)
        __builtin_trap();
    return 0;
}
