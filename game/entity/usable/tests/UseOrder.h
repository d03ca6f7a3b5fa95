#pragma once
// The network order a player's character sends to use the object it names.

#include "engine/map/EntityHandle.h"
#include "game/net/NetCommand.h"

namespace usabletest {

inline NetCommand useOrder(EntityHandle target) {
    NetCommand command;
    command.opcode = NetCommand::UseItemOn;
    command.target = target;
    command.setFlagsValue(0, false);
    return command;
}

}  // namespace usabletest
