// The actor's binary block from outside bytes (missions, saved games, the
// respawn copy): a block that reads is written again, and that form reads
// back and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/actor/Actor.h"

namespace {

std::string binaryBytes(Actor& actor) {
    return fuzzinput::bytesOf([&](BOStream& out) { actor.writeBinary(out, true); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::SpriteTree::install();
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return 0;
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    if (!actor->readBinary(in)) return 0;
    const std::string first = binaryBytes(*actor);
    Actor* again = Actor::createRegistered();
    if (again == nullptr) return 0;
    Ref<RamFile> backFile;
    BIStream back = fuzzinput::inputOver(backFile, first.data(), first.size());
    if (!again->readBinary(back)) __builtin_trap();
    const std::string second = binaryBytes(*again);
    if (second == first) return 0;
    // Whatever a reload still changes, a second round trip must restore the
    // first form.
    Actor* third = Actor::createRegistered();
    if (third == nullptr) return 0;
    Ref<RamFile> thirdFile;
    BIStream reread = fuzzinput::inputOver(thirdFile, second.data(), second.size());
    if (!third->readBinary(reread) || binaryBytes(*third) != first) __builtin_trap();
    return 0;
}
