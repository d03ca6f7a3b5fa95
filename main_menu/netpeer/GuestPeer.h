#pragma once
// netpeer's guest: a player who joins a game, is ready in its lobby and
// enters the game with one ready-made character, doing nothing else.

/// Runs `netpeer --guest <address> <seconds> <name> <character> [<go file>]`; the exit status.
int runGuestPeer(int argc, char** argv);
