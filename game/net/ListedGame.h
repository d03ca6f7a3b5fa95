#pragma once
// Joining a game the multiplayer entry screen listed.

#include "engine/network/Network.h"
#include "engine/string/String.h"

class Client;

/// Joins the listed game with the password its box took, in a fresh World:
/// nothing made on the entry screen reaches the game. Throws XNetwork when
/// the host refuses.
void joinListedGame(Client& client, const Network::Session& session, const String& password);
