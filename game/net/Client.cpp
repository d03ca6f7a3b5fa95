#include "game/net/Client.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/world/World.h"

void Server::tick(float, bool, std::int32_t) {}

bool Client::isTickReady() {
    // Frames of ticks already run (a resend, a reset world) can never run again.
    const std::int32_t next = theWorld != nullptr ? theWorld->tickCount : 0;
    while (!frames_.empty() && frames_.front().tick < next) frames_.pop_front();
    backlog = frames_.size() > 1 ? static_cast<std::int32_t>(frames_.size()) : 0;
    return !frames_.empty() && frames_.front().tick == next;
}

void Client::executeFrame() {
    if (frames_.empty()) return;
    const CommandFrame frame = frames_.front();
    frames_.pop_front();
    nextFrameTick = frame.tick + 1;
    if (theWorld != nullptr) theWorld->baseSeed = frame.seed;
}

void Server::writeSaveState(BOStream& out) const {
    StreamHeader(String("<SSG>"), 1).write(out);
    out.writeFloat(time);
    out.writeFloat(tickLength);
    out.writeFloat(nextTickTime);
    out.writeInt(serverTick);
    out.writeInt(nextFrameTick);
}

std::int32_t Server::readSaveState(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != "<SSG>") return 0;
    in.readFloat(time);
    in.readFloat(tickLength);
    in.readFloat(nextTickTime);
    in.readInt(serverTick);
    in.readInt(nextFrameTick);
    return nextFrameTick;
}
