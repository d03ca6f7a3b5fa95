#include "game/net/Server.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"

void Server::tick(float, bool, std::int32_t) {}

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
