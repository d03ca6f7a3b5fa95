#include "game/core/GameData.h"

bool GameData::load() {
    if (loadFails_) return false;
    loaded_ = true;
    return true;
}

void GameData::resetForTests() {
    loaded_ = false;
    loadFails_ = false;
}

GameData& gameData() {
    static GameData data;
    return data;
}
