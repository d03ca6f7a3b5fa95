#include "script/TriggerManager.h"

void TriggerManager::update() { ++updateCount_; }

void TriggerManager::clear() {
    updateCount_ = 0;
    firedSpeechEvents_.clear();
}

void TriggerManager::fireSpeechEvent(const String& name) { firedSpeechEvents_.push_back(name); }
