// The saved-game state chunk "<sgd>" (and the continuation and server blocks
// after it) from outside bytes, read with a client that hosts a server into a
// World with a few entities, whose saved map presence and light order are
// then applied; a chunk that reads is written again and read back.
#include <cstddef>
#include <cstdint>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::ScopedWorld world;
    for (int i = 0; i < 3; ++i) entityfuzz::PlainEntity::type().create(true);
    Client client;
    LocalServer server(client);
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(data, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    if (!world->readSaveData(in, &client)) return 0;
    world->finishContinuation();
    Ref<StringFile> again = makeRef<StringFile>();
    BOStream out(true, again.get());
    if (!world->writeSaveData(out, &client)) __builtin_trap();
    const String bytes = again->text();
    Ref<RamFile> back = makeRef<RamFile>();
    back->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
    BIStream reread(true, back.get());
    if (!world->readSaveData(reread, &client)) __builtin_trap();
    return 0;
}
