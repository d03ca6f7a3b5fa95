#pragma once
// The actions that give a mission memory and time: set a mission or campaign
// variable, start, stop or show a named timer, and wait.

#include <cstdint>

#include "common/ToolBarValues.h"
#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class ActionSetVariable : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Set Variable"); }
    TriggerProperty* clone() override { return new ActionSetVariable(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    String variable;
    String value;
    bool campaign = false;
};

class ActionSetTimer : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Set Timer"); }
    TriggerProperty* clone() override { return new ActionSetTimer(); }
    /// Starts the timer with whole seconds drawn between the bounds; the
    /// modifier's mode shows in the description only.
    void start() override;
    float pollInterval() override { return 3.0f; }

    String timer;
    StatModifier duration;
    bool descending = true;
};

class ActionStopTimer : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Stop Timer"); }
    TriggerProperty* clone() override { return new ActionStopTimer(); }
    /// Freezes the timer, or with stop clear lets a frozen one run on.
    void start() override;
    float pollInterval() override { return 3.0f; }

    String timer;
    bool stop = true;
    bool descending = true;
};

class ActionShowTimer : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Show Timer"); }
    TriggerProperty* clone() override { return new ActionShowTimer(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    String timer;
    bool show = false;
};

class ActionWait : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Wait"); }
    TriggerProperty* clone() override { return new ActionWait(); }
    void start() override;
    float pollInterval() override { return 1.0f; }
    /// The World's clock is past the expiry.
    bool isFinished() override;

    std::int32_t duration = 0;
    /// World seconds at which the wait ends.
    float expiry = 0.0f;
};
