// The actor status form from outside bytes, plain and as an entity-stream
// block: whatever was read writes and reads back equal.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/core/ActorStatus.h"

namespace {

// NaN action points never compare equal; the bits are what must survive.
bool same(const ActorStatus& a, const ActorStatus& b) {
    ActorStatus x = a;
    ActorStatus y = b;
    const bool pointsAlike = std::memcmp(&x.actionPoints, &y.actionPoints, sizeof(float)) == 0;
    x.actionPoints = y.actionPoints = 0.0f;
    return pointsAlike && x == y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    ActorStatus status;
    readActorStatus(in, status);
    Ref<StringFile> copy = makeRef<StringFile>();
    BOStream out(true, copy.get());
    writeActorStatus(out, status);
    BIStream again = fuzzinput::inputOver(file, copy->text().c_str(), copy->text().length());
    ActorStatus back;
    readActorStatus(again, back);
    if (!same(back, status)) __builtin_trap();

    BIStream block = fuzzinput::inputOver(file, data, size);
    ActorStatus fromBlock;
    fromBlock.readStream(block, false);
    Ref<StringFile> blockCopy = makeRef<StringFile>();
    BOStream blockOut(true, blockCopy.get());
    if (!fromBlock.writeStream(blockOut, false)) __builtin_trap();
    BIStream blockAgain = fuzzinput::inputOver(file, blockCopy->text().c_str(), blockCopy->text().length());
    ActorStatus blockBack;
    if (!blockBack.readStream(blockAgain, false) || !same(blockBack, fromBlock)) __builtin_trap();
    return 0;
}
