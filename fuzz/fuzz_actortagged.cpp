// The actor's tagged "<actor>" block from outside bytes (entity files, saved
// characters): a block that reads is written again, and that form reads back
// and writes the same bytes.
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
#include "game/entity/EntityFiles.h"
#include "game/entity/actor/Actor.h"

namespace {

std::string taggedBytes(Actor& actor) {
    return fuzzinput::bytesOf([&](BOStream& out) { actor.writeTagged(out); });
}

}  // namespace

namespace {

/// A block that reads is written again, and that form reads back and writes the same bytes.
void roundTrip(const std::uint8_t* data, std::size_t size) {
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return;
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    actor->readTagged(in);
    if (in.failed()) return;
    const std::string first = taggedBytes(*actor);
    Actor* again = Actor::createRegistered();
    if (again == nullptr) return;
    Ref<RamFile> backFile;
    BIStream back = fuzzinput::inputOver(backFile, first.data(), first.size());
    again->readTagged(back);
    if (back.failed() || taggedBytes(*again) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    roundTrip(data, size);
    // And as a saved game writes it, with what the actor is in the middle of doing.
    const entityfiles::FlagScope savedGame(entityfiles::savedGameStreaming(), true);
    roundTrip(data, size);
    return 0;
}
