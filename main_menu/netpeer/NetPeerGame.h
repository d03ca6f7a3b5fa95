#pragma once
// netpeer's two-process game: a host and a joiner over the network transport.

#include <functional>

#include "engine/string/String.h"

/// Whether the mode word asks for the two-process game.
bool isNetPeerGame(const char* mode);
/// Runs it; openData sets up the data tree before the game. The exit status.
int runNetPeerGame(int argc, char** argv, const std::function<void(const String& data)>& openData);
