#pragma once
// The actions of the trigger that follows the main character's death: wait,
// show the death text, wait, end the mission on the death screen. Showing a
// text and ending the mission come with their own actions; until then their
// stand-ins here record what they were asked to do.

#include <vector>

#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class Trigger;

/// Stand-in of the action that shows a mission text in a pop-up.
class ActionDisplayWorldText : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getName() override { return String("Display World Text"); }
    String getDescription() override;
    TriggerProperty* clone() override { return new ActionDisplayWorldText(); }
    void start() override;

    String textKey;
    /// The keys started so far, oldest first.
    static std::vector<String>& shown();
};

/// Stand-in of the action that ends the mission toward a screen.
class ActionEndMission : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getName() override { return String("End Mission"); }
    String getDescription() override;
    TriggerProperty* clone() override { return new ActionEndMission(); }
    void start() override;

    String exitTo;
    /// The screens asked for so far, oldest first.
    static std::vector<String>& requested();
};

/// Appends the four actions of the death trigger.
void addDeathSequence(Trigger& trigger);
