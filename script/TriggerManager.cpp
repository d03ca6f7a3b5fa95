#include "script/TriggerManager.h"

void TriggerManager::update() { ++updateCount_; }

void TriggerManager::clear() { updateCount_ = 0; }
