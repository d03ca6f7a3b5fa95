// Entity files, entity references and binary forms from outside bytes: read
// as an entity file (with its deep attached entities), as a chain of entity
// references, as one binary form, and as a template read over an inventory
// in a local game (which adds the template's items); whatever was read is
// written again.
// Every sprite the input names is served (EntityFuzzWorld.h).
#include <cstddef>
#include <cstdint>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/usable/Inventory.h"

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

/// What loading a template over the inventory does with the file's block.
void readAsTemplate(Inventory& inventory, BIStream& in) {
    StreamHeader head;
    head.read(in);
    if (!(head.tag == "<entity>") || head.version < 1 || head.version > 2) return;
    String className;
    in.readString(className);
    if (in.failed()) return;
    const entityfiles::FlagScope legacy(entityfiles::legacyRead(), head.version == 1);
    const entityfiles::FlagScope override(entityfiles::templateOverride(), true);
    EntityStream::readEntityStreamBlock(inventory, in, true, true);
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

    BIStream templated = inputOver(file, data, size);
    world->startMode = 1;
    if (Inventory* inventory = Inventory::createRegistered()) {
        if (Collectable* held = Collectable::createRegistered()) inventory->addToInventory(held->getHandle(), 1, 1);
        readAsTemplate(*inventory, templated);
        writeBack(inventory->getHandle());
    }
    return 0;
}
