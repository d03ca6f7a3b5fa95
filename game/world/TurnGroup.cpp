#include "game/world/TurnGroup.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"

bool TurnGroup::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != "CT") return false;
    if (header.version != 1) return !in.failed();
    float readKey = 0.0f;
    std::uint32_t count = 0;
    in.readFloat(readKey);
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, 4, kMaxMembers)) {
        in.setState(Stream::kFail);
        return false;
    }
    EntityHandleList readMembers(count);
    for (EntityHandle& member : readMembers) {
        in.readUShort(member.index);
        in.readUShort(member.serial);
    }
    if (in.failed()) return false;
    key = readKey;
    members = std::move(readMembers);
    return true;
}

bool TurnGroup::write(BOStream& out) const {
    StreamHeader(String("CT"), 1).write(out);
    out.writeFloat(key);
    out.writeUInt(static_cast<std::uint32_t>(members.size()));
    for (const EntityHandle& member : members) {
        out.writeUShort(member.index);
        out.writeUShort(member.serial);
    }
    return !out.failed();
}
