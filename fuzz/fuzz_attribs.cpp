// "<attribs>" from outside bytes, alone and as the binary record of an
// Attributes entity-stream block: a record read writes and reads back equal.
#include <cstddef>
#include <cstdint>

#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/core/attribs/Attributes.h"

namespace {

void roundTrip(Attributes& record) {
    Ref<StringFile> copy = makeRef<StringFile>();
    BOStream out(true, copy.get());
    if (!record.writeStream(out, false)) __builtin_trap();
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, copy->text().c_str(), copy->text().length());
    Attributes back;
    if (!back.readStream(in, false) || !(back == record)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    Ref<RamFile> file;
    BIStream tagged = fuzzinput::inputOver(file, data, size);
    Attributes record;
    record.readTagged(tagged);
    roundTrip(record);

    BIStream block = fuzzinput::inputOver(file, data, size);
    Attributes fromBlock;
    fromBlock.readStream(block, false);
    roundTrip(fromBlock);
    return 0;
}
