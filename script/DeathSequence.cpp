/*
 * Fills a trigger with newly allocated actions in running order, handing each over once its fields
 * are set.
 */
#include "script/DeathSequence.h"

#include "script/MissionFlowActions.h"
#include "script/SpeechActions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"

void addDeathSequence(Trigger& trigger) {
    auto* firstWait = new ActionWait();
    firstWait->duration = 3;
    firstWait->setBlocking(true);
    trigger.addProperty(firstWait);
    auto* text = new ActionDisplayWorldText();
    text->textKey = deathText;
    text->setBlocking(true);
    trigger.addProperty(text);
    auto* secondWait = new ActionWait();
    secondWait->duration = 1;
    secondWait->setBlocking(true);
    trigger.addProperty(secondWait);
    // Unlike the three before it, this action is not marked blocking here, and nothing is added
    // after it.
    auto* end = new ActionEndMission();
    end->exitTo = "Death Screen";
    trigger.addProperty(end);
}
