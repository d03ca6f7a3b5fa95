/*
 * Runs a server and its peers in one process, with no real time passing: each peer's client reads
 * a clock that only frame() advances. A peer joins in its constructor, start() then lets the
 * server answer before the clients read, and frame() steps one machine. The peer's World is made
 * current around loading, ticking and teardown.
 */
#include "tests/support/game/LockstepPeer.h"

#include "game/world/CurrentWorld.h"

namespace gametest {

LockstepPeer::LockstepPeer(testsupport::MemoryHub& hub) : world(std::make_unique<World>()) {
    client.attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
    client.joinSession(String(), nullptr);
    client.started = true;
    client.singleStep = true;
    client.clock = [this] { return now; };
}

// The World is declared before the client and the window, so left to member order it would outlive
// both; it is deleted here while they still exist.
LockstepPeer::~LockstepPeer() {
    client.detachNetwork();
    const CurrentWorld current(world.get());
    world->handler = nullptr;
    world.reset();
}

void LockstepPeer::loadMission(const String& path, const std::function<void(World&)>& prepare) {
    const CurrentWorld current(world.get());
    world->reset();
    world->playing = 1;
    world->handler = &window;
    world->loadMission(path, true, nullptr, &client);
    world->multiplayer = 1;
    if (prepare) prepare(*world);
    world->initTimeOfDay();
    world->triggers.beforeFirstTick();
    world->lastFrameTime = 0;
}

void LockstepPeer::frame() {
    const CurrentWorld current(world.get());
    beforeTick();
    // Moved before the tick, which reads the clock: the first frame runs at 70, the second at 140.
    now += 70;
    client.tick();
    afterTick();
    for (const ChecksumRecord& record : client.localChecksums) records[record.tick] = record.checksums;
}

LockstepServer::LockstepServer() {
    server.addNetwork(testsupport::MemoryNetwork::create(hub).get());
    server.hostSession(String("test"), 0, String());
    server.frameInterval = 4;
    server.running = true;
}

void LockstepServer::start(std::initializer_list<LockstepPeer*> peers) {
    server.poll();
    for (LockstepPeer* peer : peers) {
        peer->client.poll();
        // Set after the poll, so it replaces whatever id the poll left.
        peer->client.ownPlayerId = 0;
    }
}

}  // namespace gametest
