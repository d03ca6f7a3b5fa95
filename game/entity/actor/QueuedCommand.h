#pragma once
// One entry of an actor's action queue: the command as it came, byte for
// byte, and how close a move must come (world units; 0 for the target itself).

#include "game/net/NetCommand.h"

struct QueuedCommand {
    QueuedCommand() = default;
    // Implicit: a plain command is queued with no approach distance.
    QueuedCommand(const NetCommand& ordered, float distance = 0.0f) : command(ordered), approach(distance) {}

    NetCommand command;
    float approach = 0.0f;
};
