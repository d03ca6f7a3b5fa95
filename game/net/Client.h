#pragma once
// The game client and its hosted server as the World's frame sees them. The
// client is the tick gate: a tick runs only once the command frame for it has
// arrived. The command protocol comes with the network session; until then a
// frame carries its tick and the seed that the server chose for it.

#include <cstdint>
#include <deque>

class Server {
public:
    virtual ~Server() = default;
    /// The hosted server's per-frame step; sends frames when they are due.
    virtual void tick(float dt, bool singleStep, std::int32_t tick);
};

/// The commands of one tick as the server sent them.
struct CommandFrame {
    std::int32_t tick = 0;
    std::int32_t seed = 0;
};

class Client {
public:
    virtual ~Client() = default;

    /// The frame for the World's next tick is here; refreshes the backlog count.
    virtual bool isTickReady();
    /// Executes the frame of the World's current tick and stores its seed in
    /// the World's baseSeed.
    virtual void executeFrame();
    /// A frame received from the server, queued in arrival order.
    void receiveFrame(const CommandFrame& frame) { frames_.push_back(frame); }
    std::size_t queuedFrames() const { return frames_.size(); }

    /// Set by the server's start message; no tick runs before it.
    bool started = false;
    /// One tick per frame while set.
    bool singleStep = false;
    /// Frames waiting when more than one, else 0.
    std::int32_t backlog = 0;
    /// The hosted server, or null.
    Server* server = nullptr;
    /// The tick of the next command frame expected.
    std::int32_t nextFrameTick = 0;

private:
    std::deque<CommandFrame> frames_;
};
