#pragma once
// The conditions and actions of mission triggers. Each is a small object
// whose fields travel through the entity streams, so one field list serves
// files, the editor and defaults. A registry of prototypes, one per class in
// the order the editor offers them, makes a property from the class name
// stored in front of it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/string/String.h"
#include "game/entity/EntityStreamStruct.h"

class BIStream;
class BOStream;

class TriggerProperty : public EntityStreamStruct {
public:
    ~TriggerProperty() override = default;

    /// A line with the current field values, for the editor and the live view.
    virtual String getDescription() { return String("no description"); }
    virtual bool isAction() { return false; }
    /// The registry name: the key stored in front of the property in files.
    virtual String getName() { return String("no name"); }
    /// Left out of the editor's list of classes to add.
    virtual bool isHidden() { return false; }
    /// A condition's test.
    virtual bool test() { return false; }
    virtual void reset() {}
    /// Runs the action on; true once it has finished.
    virtual bool step() { return true; }
    /// The trigger may go on to its next action.
    virtual bool allowsNext() { return true; }
    virtual bool isBlocking() { return false; }
    virtual void setBlocking(bool) {}
    /// A new instance of the same class in its constructed state.
    virtual TriggerProperty* clone() { return nullptr; }
};

class TriggerAction : public TriggerProperty {
public:
    /// Declares the four fields every action stores first.
    void describeFields(EntityStream& stream) override;
    bool isAction() override { return true; }
    void reset() override;
    bool step() override;
    bool allowsNext() override { return !blocking || finished; }
    bool isBlocking() override { return blocking; }
    void setBlocking(bool on) override { blocking = on; }

    /// Called by the first step.
    virtual void start() {}
    /// Seconds between two polls of isFinished.
    virtual float pollInterval() { return 0.0f; }
    virtual bool isFinished() { return true; }

    bool started = false;
    bool finished = false;
    bool blocking = false;
    /// World seconds after which isFinished is polled next.
    float nextTick = 0.0f;
};

class TriggerCondition : public TriggerProperty {
public:
    bool isAction() override { return false; }
};

/// Appends a prototype (the registry owns it) in the editor's order.
void registerTriggerProperty(TriggerProperty* prototype);
/// The prototypes in registration order.
const std::vector<std::unique_ptr<TriggerProperty>>& triggerPropertyRegistry();
/// Registers every trigger class once, in the editor's order (start-up; again is harmless).
void registerTriggerProperties();
/// Empties the registry (tests and exit).
void clearTriggerPropertyRegistry();

/// Reads one property record: the class name, then its "<esh>" block. An
/// unknown name (letter case counts) is warned about, its block skipped, and
/// answers null; the caller owns the result.
TriggerProperty* readTriggerProperty(BIStream& in);
/// The class name, then the block; false when the block write failed.
bool writeTriggerProperty(BOStream& out, TriggerProperty& property);
/// A copy through the stored form; null when writing or reading it fails.
TriggerProperty* cloneTriggerProperty(TriggerProperty& property);
