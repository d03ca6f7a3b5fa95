#pragma once
// The brain of the brain fuzz targets and their seeds: a ten-line demeanour
// table, so stored desires are read, and a brain with every stored field set;
// and a squad member's sentry with its settings, targets and threats.
#include <utility>

#include "game/core/GameData.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/SentryAI.h"

namespace brainseeds {

inline void setAiTable() {
    GameData& data = gameData();
    data.natures = {String("Default"), String("RepairBot")};
    data.demeanours = {String("Attack"),         String("MoveFlee"),       String("MoveCover"),
                       String("MoveWander"),     String("MiscAssistHeal"), String("MiscEatCorpse"),
                       String("MiscLayTrap"),    String("MiscDisarmTrap"), String("MiscTriggerAlarm"),
                       String("MiscInvestigate")};
    data.startingDemeanours = {5, 1, 2, 3, 0, 0, 0, 0, 0, 4};
}

inline BaseAI* makeSeedBrain() {
    BaseAI* brain = BaseAI::createRegistered();
    if (brain == nullptr) return nullptr;
    brain->nature = String("RepairBot");
    brain->tactic = String("Flank");
    brain->sleeping = true;
    brain->itemTag = String("bones");
    brain->highestDesire = 0.8f;
    brain->lastAmmo = 4;
    brain->buildDemeanourTable();
    for (std::size_t i = 0; i < brain->demeanours.size(); ++i) {
        brain->demeanours[i].desire = 0.05f * static_cast<float>(i + 1);
    }
    // A brain in mid-fight: the decision state a saved game keeps.
    brain->currentDemeanour = String("Attack");
    if (!brain->rankedDemeanours.empty()) std::swap(brain->rankedDemeanours.front(), brain->rankedDemeanours.back());
    brain->demeanourGoal = Vector3(3.0f, 0.0f, 4.0f);
    brain->mayRelocate = false;
    brain->repeatedMoves = 2;
    brain->nextGameThink = 12345;
    brain->recentMoves.push_back(BaseAI::MoveRecord{Vector3(1.0f, 0.0f, 1.0f), Vector3(5.0f, 0.0f, 9.0f), 0.5f});
    return brain;
}

/// The member's brain replaced by a sentry in the middle of a watch: a
/// target, a standing order and a threat, and timers a saved game keeps.
inline SentryAI* makeSeedSentry(Entity& member, Entity& hostile) {
    if (Entity* old = member.attached.peek(); old != nullptr && !old->deleted) {
        old->attached = EntityHandle();
        old->remove();
    }
    SentryAI* sentry = SentryAI::createRegistered();
    if (sentry == nullptr) return nullptr;
    member.attached = sentry->getHandle();
    sentry->attached = member.getHandle();
    sentry->displayName = String("watch");
    sentry->mode = SentryAI::kScout;
    sentry->accuracy = 70;
    sentry->location = 5;
    sentry->repathTime = 2.5f;
    sentry->acquireTimer = 3.5f;
    sentry->nextGameThink = 4321;
    sentry->currentTarget = hostile.getHandle();
    sentry->userTarget = hostile.getHandle();
    sentry->threats.push_back(hostile.getHandle());
    return sentry;
}

}  // namespace brainseeds
