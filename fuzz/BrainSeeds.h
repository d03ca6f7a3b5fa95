#pragma once
// The brain of the brain fuzz targets and their seeds: a ten-line demeanour
// table, so stored desires are read, and a brain with every stored field set.
#include <utility>

#include "game/core/GameData.h"
#include "game/entity/ai/BaseAI.h"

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

}  // namespace brainseeds
