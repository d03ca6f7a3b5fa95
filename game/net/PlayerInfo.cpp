/*
 * Converts a player entry to its 55 wire bytes and back; write and read must keep to the same
 * offsets.
 */
#include "game/net/PlayerInfo.h"

#include <algorithm>

#include "game/net/WireBytes.h"

namespace playerinfo {

void write(const PlayerInfo& p, std::uint8_t* out) {
    out[0] = p.inUse;
    out[1] = p.setupByte1;
    out[2] = p.setupByte2;
    out[3] = p.setupByte3;
    out[4] = p.observer;
    out[5] = p.setupBytes5to6[0];
    out[6] = p.setupBytes5to6[1];
    out[7] = p.viewFlag;
    out[8] = p.slot;
    // The name fills bytes 9 to 40, so the following words begin at the unaligned offset 41; the
    // two bytes of team at 53 end the record at 55.
    std::copy(p.name.begin(), p.name.end(), out + 9);
    wire::putI32(out + 41, p.leaveWord);
    wire::putU32(out + 45, p.networkId);
    wire::putI32(out + 49, p.colourIndex);
    wire::putU16(out + 53, p.team);
}

PlayerInfo read(const std::uint8_t* in) {
    PlayerInfo p;
    p.inUse = in[0];
    p.setupByte1 = in[1];
    p.setupByte2 = in[2];
    p.setupByte3 = in[3];
    p.observer = in[4];
    p.setupBytes5to6 = {in[5], in[6]};
    p.viewFlag = in[7];
    p.slot = in[8];
    std::copy(in + 9, in + 9 + PlayerInfo::kNameBytes, reinterpret_cast<std::uint8_t*>(p.name.data()));
    // The forced zero keeps text reads inside the array.
    p.name[PlayerInfo::kNameBytes - 1] = '\0';
    p.leaveWord = wire::getI32(in + 41);
    p.networkId = wire::getU32(in + 45);
    p.colourIndex = wire::getI32(in + 49);
    p.team = wire::getU16(in + 53);
    return p;
}

}  // namespace playerinfo
