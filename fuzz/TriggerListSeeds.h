#pragma once
// The trigger lists the trigger list and trigger file fuzz targets start from:
// a list with the program's actions and the fuzz properties, an empty list,
// an old trigger version, and a list cut short.
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "fuzz/SeedWriter.h"
#include "fuzz/TriggerFuzzProperties.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"

namespace triggerseeds {

inline std::string bytesOf(const Ref<StringFile>& file) {
    return std::string(file->text().c_str(), file->text().length());
}

inline std::string listOf(TriggerManager& manager) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        manager.write(out);
    }
    return bytesOf(file);
}

/// A list of one version-1 trigger holding a wait and a flag condition.
inline std::string oldList() {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        StreamHeader(String("<TriggerManager>"), 1).write(out);
        out.writeUInt(1);
        StreamHeader(String("<Trigger>"), 1).write(out);
        out.writeString("old");
        out.writeFloat(1.0f);
        out.writeFloat(0.0f);
        out.writeByte(0);
        ActionWait wait;
        wait.duration = 2;
        out.writeUInt(1);
        writeTriggerProperty(out, wait);
        triggerfuzz::FlagCondition flag;
        flag.flag = true;
        out.writeUInt(1);
        writeTriggerProperty(out, flag);
    }
    return bytesOf(file);
}

/// The seed lists, named as the list target's seeds.
inline std::vector<seedwriter::Seed> lists() {
    triggerfuzz::registerFuzzProperties();
    TriggerManager manager;
    auto* first = new Trigger();
    first->name = "before_first_tick";
    auto* variable = new ActionSetVariable();
    variable->variable = "door";
    variable->value = "open";
    variable->campaign = true;
    first->addProperty(variable);
    auto* timer = new ActionSetTimer();
    timer->timer = "bomb";
    timer->duration = StatModifier{StatModifier::Add, 10, 20};
    first->addProperty(timer);
    auto* wait = new ActionWait();
    wait->duration = 3;
    wait->setBlocking(true);
    first->addProperty(wait);
    first->addProperty(new triggerfuzz::FlagCondition());
    manager.add(first);
    auto* second = new Trigger();
    second->name = "every";
    second->repeat = true;
    second->checkInterval = 0.5f;
    auto* action = new triggerfuzz::EveryKindAction();
    action->text = "text";
    action->quantity = QuantityType{"Skill", "lockpick"};
    second->addProperty(action);
    second->addProperty(new ActionStopTimer());
    second->addProperty(new ActionShowTimer());
    manager.add(second);
    const std::string full = listOf(manager);
    TriggerManager empty;
    std::vector<seedwriter::Seed> seeds{
        {"list.trg", full},
        {"empty.trg", listOf(empty)},
        {"old.trg", oldList()},
        {"cut.trg", full.substr(0, full.size() * 2 / 3)},
    };
    return seeds;
}

}  // namespace triggerseeds
