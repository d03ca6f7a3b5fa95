#include "game/net/LocalServer.h"

#include "common/Options.h"

namespace {

/// This machine's single-player settings as they stand now.
GameSettings currentSinglePlayerSettings() {
    GameSettings settings = Options::instance().gameSettings;
    settings.applySinglePlayerOverrides();
    return settings;
}

}  // namespace

LocalServer::LocalServer(Client& client) : client_(client) {
    frameInterval = 1;
    // The game's settings travel in its GameInfo, so its recording holds them.
    settings = currentSinglePlayerSettings();
    addNullNetwork();
    hostSession(String("SinglePlayer"), 1, String());
    client.attachNullNetwork();
    client.joinSession(String(), nullptr);
    poll();
    client.poll();
    client.server = this;
}

LocalServer::~LocalServer() {
    if (client_.server == this) client_.server = nullptr;
}

void LocalServer::takeLocalSettings() {
    settings = currentSinglePlayerSettings();
    // The client holds them before the next game starts from them.
    sendGameSettings(false, 0);
    poll();
    client_.poll();
}

void LocalServer::tick(float dt, bool, std::int32_t tick) {
    time += dt;
    serverTick = tick;
    poll();
    // A tick below the client's bound needs no frame, and one frame per tick is enough.
    if (tick < client_.nextFrameTick || client_.hasFrameFor(tick)) return;
    sendPendingFrame(tick, tick + 1);
    nextFrameTick = tick + 1;
    nextTickTime = static_cast<float>(nextFrameTick) * tickLength;
    client_.poll();
}
