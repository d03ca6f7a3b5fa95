#pragma once
// What a saved game asks of the hosted server (its frame timing). The server
// belongs to the network library above the World: that library installs these
// at start-up (a program that links it pulls the installer in).

#include <cstdint>

class BIStream;
class BOStream;
class Client;
class Server;

struct WorldServerHooks {
    void (*writeSaveState)(const Server& server, BOStream& out) = nullptr;
    /// The tick of the next command frame.
    std::int32_t (*readSaveState)(Server& server, BIStream& in) = nullptr;
    /// The client's orders that no tick has run yet; false on a damaged record.
    void (*writeOrdersInFlight)(Client& client, BOStream& out) = nullptr;
    bool (*readOrdersInFlight)(Client& client, BIStream& in) = nullptr;
};

/// The hooks in force; members stay null until the network library is linked.
const WorldServerHooks& worldServerHooks();
void setWorldServerHooks(const WorldServerHooks& hooks);
