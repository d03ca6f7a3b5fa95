// Entity files, entity references and binary forms from outside bytes: read
// as an entity file (with its deep attached entities), as a chain of entity
// references, and as one binary form; whatever was read is written again.
// Every sprite the input names is served (EntityFuzzWorld.h).
#include <cstddef>
#include <cstdint>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/EntityFiles.h"

namespace {

using fuzzinput::inputOver;

void writeBack(EntityHandle handle) {
    Entity* entity = handle.peek();
    if (entity == nullptr || entity->tileId == 0 || entity->deleted) return;
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    entity->writeStream(out, true);
    entity->writeBinary(out, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::registerClasses();
    entityfuzz::SpriteTree::install();
    entityfuzz::ScopedWorld world;

    Ref<RamFile> file;
    BIStream in = inputOver(file, data, size);
    writeBack(readEntityFromStream(in, false));

    BIStream references = inputOver(file, data, size);
    world->streamEntities.assign(1, 0u);
    for (int i = 0; i < 64 && !references.failed() && references.bytesLeft() > 0; ++i) {
        writeBack(readEntityReference(references));
    }

    BIStream binary = inputOver(file, data, size);
    Entity* entity = entityfuzz::PlainEntity::type().create(true);
    if (entity != nullptr) {
        entity->readBinary(binary);
        writeBack(entity->getHandle());
    }
    return 0;
}
