// Replay files ("<recording>") from outside bytes: read, written back and
// read again; both reads must agree, and a refused file must leave nothing.
#include <cstddef>
#include <cstdint>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "game/net/Recording.h"

namespace {

void setUpOnce() {
    // A static initialiser, so the set-up runs on the first input and is skipped for later ones.
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        return true;
    }();
    (void)done;
}

// Success is judged by the stream's state after the read, so a refusal has to leave the stream
// failed.
bool readFrom(Recording& recording, const void* bytes, std::size_t size) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    recording.read(in);
    return !in.failed();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    setUpOnce();
    Recording recording;
    if (!readFrom(recording, data, size)) {
        // A default-built recording is the measure of empty, so fields filled before the failure
        // must have been reset.
        if (!(recording == Recording())) __builtin_trap();
        return 0;
    }
    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The block ends the stream before the text is read back below.
        BOStream out(true, file.get());
        recording.write(out);
        if (out.failed()) __builtin_trap();
    }
    Recording again;
    // The length is passed along, so zero bytes in the written text do not cut it short.
    if (!readFrom(again, file->text().c_str(), file->text().length()) || !(again == recording)) __builtin_trap();
    return 0;
}
