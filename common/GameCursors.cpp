#include "common/GameCursors.h"

GameCursors gameCursors;

void GameCursors::load() { loaded_ = true; }

void GameCursors::release() { loaded_ = false; }
