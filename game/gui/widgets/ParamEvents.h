#pragma once
// The change events of the row editors of structured values: each carries the
// row editor as its source and the edited value. The unit and location
// editors post the toolkit's TextChangedEvent instead.

#include <memory>

#include "common/ToolBarValues.h"
#include "engine/gui/WindowEvent.h"
#include "game/entity/QualifiedNumber.h"

class PlayerChangedEvent final : public WindowEvent {
public:
    PlayerChangedEvent(WWindow* source, const PlayerSelection& value) : WindowEvent(source), value(value) {}
    /// The type "player change".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<PlayerChangedEvent>(*this); }

    PlayerSelection value;
};

class NumberChangedEvent final : public WindowEvent {
public:
    NumberChangedEvent(WWindow* source, const QualifiedNumber& value) : WindowEvent(source), value(value) {}
    /// The type "number change".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<NumberChangedEvent>(*this); }

    QualifiedNumber value;
};

class RandomChangedEvent final : public WindowEvent {
public:
    RandomChangedEvent(WWindow* source, const RandomRange& value) : WindowEvent(source), value(value) {}
    /// The type "random change".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<RandomChangedEvent>(*this); }

    RandomRange value;
};

class ModifierChangedEvent final : public WindowEvent {
public:
    ModifierChangedEvent(WWindow* source, const StatModifier& value) : WindowEvent(source), value(value) {}
    /// The type "modifier change".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<ModifierChangedEvent>(*this); }

    StatModifier value;
};

class TypeChangedEvent final : public WindowEvent {
public:
    TypeChangedEvent(WWindow* source, const QuantityType& value) : WindowEvent(source), value(value) {}
    /// The type "type change".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<TypeChangedEvent>(*this); }

    QuantityType value;
};
