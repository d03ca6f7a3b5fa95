#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/net/Client.h"
#include "game/net/Server.h"
#include "game/world/WorldServerHooks.h"

// Every program that links this library keeps this object (the library's
// link options name the flag), so a saved game finds the server's hooks
// before main runs.
extern "C" {
bool qelNetWorldHooksInstalled = [] {
    WorldServerHooks h;
    h.writeSaveState = [](const Server& server, BOStream& out) { server.writeSaveState(out); };
    h.readSaveState = [](Server& server, BIStream& in) { return server.readSaveState(in); };
    h.writeOrdersInFlight = [](Client& client, BOStream& out) { client.writeOrdersInFlight(out); };
    h.readOrdersInFlight = [](Client& client, BIStream& in) { return client.readOrdersInFlight(in); };
    setWorldServerHooks(h);
    return true;
}();
}
