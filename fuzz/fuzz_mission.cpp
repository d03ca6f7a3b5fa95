// The mission and saved-game reader from outside bytes: read in full, a
// mission that reads is written again and its bytes read back the same way.
// A saved game's own mission cannot be opened here, so saved games end at
// that step with a read error, as the reader must.
#include <cstddef>
#include <cstdint>

#include "engine/exception/Exception.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"

namespace {

bool readFrom(World& world, const void* bytes, std::size_t size, Client& client) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes, static_cast<std::int32_t>(size));
    try {
        return world.readWorldFile(file.get(), true, nullptr, &client);
    } catch (const XMissionRead&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Client client;
    LocalServer server(client);
    if (!readFrom(*world.operator->(), data, size, client)) return 0;
    entityfuzz::registerClasses();
    Ref<StringFile> again = makeRef<StringFile>();
    if (!world->writeWorldFile(again.get(), nullptr, nullptr, nullptr)) return 0;
    const String bytes = again->text();
    // What was written must read back.
    if (!readFrom(*world.operator->(), bytes.c_str(), bytes.length(), client)) __builtin_trap();
    return 0;
}
