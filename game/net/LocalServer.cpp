#include "game/net/LocalServer.h"

LocalServer::~LocalServer() {
    if (client_.server == this) client_.server = nullptr;
}

void LocalServer::tick(float dt, bool, std::int32_t tick) {
    time += dt;
    serverTick = tick;
    // One frame ahead at most: the frame already waiting is the one of this tick.
    if (client_.queuedFrames() != 0) return;
    client_.receiveFrame(CommandFrame(tick, seedFor(tick)));
    nextFrameTick = tick + 1;
    nextTickTime = static_cast<float>(nextFrameTick) * tickLength;
}

std::int32_t LocalServer::seedFor(std::int32_t tick) {
    // Any spread of the tick will do; it only has to be the same on every run.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(tick) * 2654435761u) >> 1);
}
