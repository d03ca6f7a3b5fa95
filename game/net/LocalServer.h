#pragma once
// A server hosted by the client of a game without network peers (the
// headless mission run, tests): every frame step sends the command frame of
// the World's next tick at once, with a seed that depends on the tick alone,
// so a game continued from a saved game draws the same numbers.

#include <cstdint>

#include "game/net/Client.h"

class LocalServer : public Server {
public:
    explicit LocalServer(Client& client) : client_(client) { client.server = this; }
    ~LocalServer() override;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    /// Sends the frame of the given tick unless it was sent already.
    void tick(float dt, bool singleStep, std::int32_t tick) override;

    /// The seed of the frame of a tick.
    static std::int32_t seedFor(std::int32_t tick);

private:
    Client& client_;
};
