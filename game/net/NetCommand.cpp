/*
 * Converts a command to and from its packed 27-byte form, with toBytes and fromBytes using the
 * same fixed offsets, so a field moved in one must move in the other.
 */
#include "game/net/NetCommand.h"

#include "game/net/WireBytes.h"

namespace {

// A handle travels as u16 serial, then u16 index.
void putHandle(std::uint8_t* at, EntityHandle h) {
    wire::putU16(at, h.serial);
    wire::putU16(at + 2, h.index);
}

EntityHandle getHandle(const std::uint8_t* at) {
    EntityHandle h;
    h.serial = wire::getU16(at);
    h.index = wire::getU16(at + 2);
    return h;
}

}  // namespace

// The caller provides 27 writable bytes. Fields sit at odd offsets, such as the actor at 1, so
// they go through the wire helpers.
void NetCommand::toBytes(std::uint8_t* out) const {
    wire::putU8(out, opcode);
    wire::putU16(out + 1, actor);
    putHandle(out + 3, target);
    wire::putF32(out + 7, position.x);
    wire::putF32(out + 11, position.y);
    wire::putF32(out + 15, position.z);
    putHandle(out + 19, secondary);
    wire::putU32(out + 23, flagsValue);
}

// Checks neither length nor values; the caller must have 27 readable bytes.
NetCommand NetCommand::fromBytes(const std::uint8_t* in) {
    NetCommand c;
    c.opcode = wire::getU8(in);
    c.actor = wire::getU16(in + 1);
    c.target = getHandle(in + 3);
    c.position = Vector3(wire::getF32(in + 7), wire::getF32(in + 11), wire::getF32(in + 15));
    c.secondary = getHandle(in + 19);
    c.flagsValue = wire::getU32(in + 23);
    return c;
}
