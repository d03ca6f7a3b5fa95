#pragma once
// netpeer's rogue: a third player that breaks every rule a peer can break.

/// Runs `netpeer --rogue <address> <seconds>`; the exit status.
int runRoguePeer(int argc, char** argv);
