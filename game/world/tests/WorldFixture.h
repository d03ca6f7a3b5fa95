#pragma once
// Helpers for tests of the World and of entities: a World installed as
// theWorld for a test's scope, a game window that records what it is shown,
// and small entity classes that count their calls.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/entity/Entity.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace worldtest {

/// A game window that records what the World shows and may refuse texts.
class RecordingHandler : public WorldHandler {
public:
    struct Shown {
        EntityHandle entity;
        std::string text;
        std::uint32_t colour = 0;
    };

    bool showEntitySpeech(EntityHandle entity, const String& text, const std::uint32_t& colour) override {
        if (refuse && refuse(std::string(text.c_str()))) return false;
        speech.push_back(Shown{entity, text.c_str(), colour});
        return true;
    }
    void showEntityPopup(EntityHandle entity, const String& text, const std::uint32_t& colour) override {
        popups.push_back(Shown{entity, text.c_str(), colour});
    }
    void showEntityMessage(EntityHandle entity, const String& text, std::int32_t kind, std::int32_t value,
                           std::uint32_t colour) override {
        messages.push_back(Shown{entity, text.c_str(), colour});
        kinds.push_back(kind * 1000 + value);
    }
    void showMessage(const String& text, std::int32_t level, bool shownOnView, std::uint32_t) override {
        worldMessages.push_back(WorldMessage{text.c_str(), level, shownOnView});
    }
    void getListenerPosition(Vector3& position) override {
        ++listenerRequests;
        position = Vector3(1.0f, 2.0f, 3.0f);
    }

    /// Refuses the texts for which it answers true.
    std::function<bool(const std::string&)> refuse;
    std::vector<Shown> speech;
    std::vector<Shown> popups;
    std::vector<Shown> messages;
    std::vector<std::int32_t> kinds;
    /// The World's own messages (postMessage and announce).
    struct WorldMessage {
        std::string text;
        std::int32_t level = 0;
        bool shownOnView = false;
    };
    std::vector<WorldMessage> worldMessages;
    int listenerRequests = 0;
};

/// An entity that counts its thinks and timers and can reschedule them.
class CountingEntity : public Entity {
public:
    static CountingEntity* create() {
        auto* entity = new CountingEntity();
        entity->initDefaults();
        if (!theWorld->registerEntity(entity)) {
            delete entity;
            return nullptr;
        }
        return entity;
    }
    void think() override {
        ++thinks;
        if (thinkEveryTick) nextEngineThink = static_cast<float>(theWorld->tickCount + 1) * theWorld->tickLength;
        if (onThink) onThink(*this);
    }
    void onTimer() override {
        ++timers;
        if (clearTimer) nextGameThink = 0;
    }
    bool isActor() override { return actor; }
    // Tests set the flag after registration.
    bool isActorAnswerChangeable() override { return true; }
    void applyPeriodicRecovery(float amount) override { recoveries.push_back(amount); }
    void healOverTime(float periods) override { heals.push_back(periods); }
    bool isTrap() override { return trap; }
    bool isMale() override { return male; }
    bool isFemale() override { return female; }
    bool hasItemNamed(const String& name) override { return name == "key"; }
    bool holdsItem(EntityHandle item) override { return !item.isNull(); }
    ~CountingEntity() override {
        if (destroyed != nullptr) ++*destroyed;
    }

    int thinks = 0;
    int timers = 0;
    bool thinkEveryTick = false;
    bool clearTimer = false;
    bool actor = false;
    bool trap = false;
    bool male = false;
    bool female = false;
    std::vector<float> recoveries;
    std::vector<float> heals;
    std::function<void(CountingEntity&)> onThink;
    int* destroyed = nullptr;
};

}  // namespace worldtest
