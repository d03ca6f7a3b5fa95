// Character files and character deltas from outside bytes (saved characters
// and the character a client sends): read as a character file and as a
// delta; whatever was read is written again.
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
#include "game/core/CharacterDelta.h"
#include "game/entity/CharacterFiles.h"

using fuzzinput::inputOver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::registerClasses();
    entityfuzz::SpriteTree::install();
    entityfuzz::ScopedWorld world;

    Ref<RamFile> file;
    BIStream in = inputOver(file, data, size);
    const EntityHandle actor = readCharacterFile(in, 0);
    Ref<StringFile> copy = makeRef<StringFile>();
    BOStream out(true, copy.get());
    if (!actor.isNull()) writeCharacterFile(out, actor);

    BIStream deltaIn = inputOver(file, data, size);
    CharacterDelta delta;
    delta.read(deltaIn);
    delta.write(out);
    return 0;
}
