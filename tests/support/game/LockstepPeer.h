#pragma once
// A lockstep game between machines in one process, over the in-memory
// transport: the host's server, and each machine with a World of its own, a
// client on a clock of its own and its game window's record. A test steps
// the machines a frame each in turn and compares what they kept.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "engine/string/String.h"
#include "game/net/Client.h"
#include "game/net/Server.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/World.h"
#include "tests/support/MemoryNetwork.h"

namespace gametest {

/// One machine of the game: joined to the hub's session on construction,
/// ticking its client whenever the test runs a frame.
class LockstepPeer {
public:
    explicit LockstepPeer(testsupport::MemoryHub& hub);
    virtual ~LockstepPeer();
    LockstepPeer(const LockstepPeer&) = delete;
    LockstepPeer& operator=(const LockstepPeer&) = delete;

    /// Loads the mission into the World as a started multiplayer game;
    /// prepare sees the loaded World before its first tick is set up.
    void loadMission(const String& path, const std::function<void(World&)>& prepare = {});
    /// One frame 70 ms after the last; keeps the client's checksum records.
    void frame();

    std::unique_ptr<World> world;
    Client client;
    GameWindowRecord window;
    std::int64_t now = 0;
    /// Every checksum record the client kept, by tick.
    std::map<std::int32_t, std::vector<std::int32_t>> records;

protected:
    /// Around the client's tick, as this machine runs its frame.
    virtual void beforeTick() {}
    virtual void afterTick() {}
};

/// The host's server, hosting a session on its hub that sends a frame every
/// fourth tick.
class LockstepServer {
public:
    LockstepServer();
    LockstepServer(const LockstepServer&) = delete;
    LockstepServer& operator=(const LockstepServer&) = delete;

    /// Answers the peers' joins and has each read the answer, as player 0's
    /// machine (their Worlds are loaded, not spawned through the clients).
    void start(std::initializer_list<LockstepPeer*> peers);

    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    Server server;
};

}  // namespace gametest
