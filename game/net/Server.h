#pragma once
// The game server as the World's frame sees it: stepped once per frame, it
// sends the command frames when they are due; its clock is kept in saved games.

#include <cstdint>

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
