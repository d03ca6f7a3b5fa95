#pragma once
// The game client and its hosted server as the World's frame sees them. The
// client is the tick gate: a tick runs only once the command frame for it has
// arrived. The command protocol comes with the network session; until then a
// frame carries its tick and the seed that the server chose for it.

#include <cstdint>
#include <deque>

class BIStream;
class BOStream;

class Server {
public:
    virtual ~Server() = default;
    /// The hosted server's per-frame step; sends frames when they are due.
    virtual void tick(float dt, bool singleStep, std::int32_t tick);

    /// "<SSG>" version 1: time, tickLength, nextTickTime, tick, nextFrameTick.
    void writeSaveState(BOStream& out) const;
    /// Reads "<SSG>" of any version into the timing state; answers the
    /// nextFrameTick read, 0 (nothing more read) when the tag differs.
    std::int32_t readSaveState(BIStream& in);

    // Timing state, kept in saved games.
    float time = 0.0f;
    float tickLength = 0.07f;
    float nextTickTime = 0.0f;
    std::int32_t serverTick = 0;
    /// The tick of the next command frame the server sends.
    std::int32_t nextFrameTick = 0;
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
