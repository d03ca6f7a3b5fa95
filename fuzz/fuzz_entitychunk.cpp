// The World's entity chunk from outside bytes, read as a saved game and as a
// mission; a chunk that reads is written again and read back.
#include <cstddef>
#include <cstdint>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/EntityFiles.h"

namespace {

using fuzzinput::inputOver;

void checkTable(World& world) {
    // Every slot holds an entity, and the free list runs over empty slots only.
    for (const EntityTableSlot& slot : world.table()) {
        if (slot.entity == nullptr) __builtin_trap();
    }
    std::size_t steps = 0;
    for (std::size_t i = world.getFreeSlotHead(); i != 0; i = world.table()[i].nextFree) {
        if (i >= world.table().size() || world.table()[i].entity != world.getNullEntity()) __builtin_trap();
        if (++steps > world.table().size()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    Status status;
    entityfuzz::SpriteTree::install();
    for (bool mission : {false, true}) {
        entityfuzz::registerClasses();
        entityfuzz::ScopedWorld world;
        const entityfiles::FlagScope savedFields(entityfiles::savedGameStreaming(), !mission);
        Ref<RamFile> file;
        BIStream in = inputOver(file, data, size);
        const bool read = world->readEntities(in, mission, status);
        if (world->table().empty()) continue;
        checkTable(*world.operator->());
        if (!read) continue;
        entityfuzz::registerClasses();
        Ref<StringFile> again = makeRef<StringFile>();
        BOStream out(true, again.get());
        if (!world->writeEntities(out, status)) continue;
        const String bytes = again->text();
        Ref<RamFile> backFile;
        BIStream back = inputOver(backFile, bytes.c_str(), bytes.length());
        if (!world->readEntities(back, false, status)) __builtin_trap();
        checkTable(*world.operator->());
    }
    return 0;
}
