#include "script/DeathSequence.h"

#include "game/entity/EntityStream.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"

void ActionDisplayWorldText::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferChoice("Text Label", textKey, "", {}, 0, 2);
}

String ActionDisplayWorldText::getDescription() { return String("Display Text ") + textKey; }

void ActionDisplayWorldText::start() { shown().push_back(textKey); }

std::vector<String>& ActionDisplayWorldText::shown() {
    static std::vector<String> keys;
    return keys;
}

void ActionEndMission::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferChoice("Exit to", exitTo, "Main Menu", {}, 0, 2);
}

String ActionEndMission::getDescription() { return String("End Mission (") + exitTo + ")"; }

void ActionEndMission::start() { requested().push_back(exitTo); }

std::vector<String>& ActionEndMission::requested() {
    static std::vector<String> screens;
    return screens;
}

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
    auto* end = new ActionEndMission();
    end->exitTo = "Death Screen";
    trigger.addProperty(end);
}
