#pragma once
// A field of an entity's per-tick schedule (think time, timer, deferred
// removal). The World skips the update of an entity whose schedule is empty;
// every write that fills a field here wakes the entity's table slot again, so
// nothing that sets a schedule can be missed, whoever writes it.

#include <utility>

class Entity;

/// Wakes the entity's slot in the current World's table (no World: nothing).
void wakeEntitySlot(const Entity* owner);

template <typename T>
class ScheduleField {
public:
    ScheduleField(Entity* owner, T value) : value_(value), owner_(owner) {}
    ScheduleField(const ScheduleField&) = delete;
    ScheduleField& operator=(const ScheduleField& other) { return *this = other.value_; }

    ScheduleField& operator=(T value) {
        // A sleeping slot's fields are all empty, so only a write that fills
        // an empty field can change what its update does.
        const bool fills = value_ == T{} && value != T{};
        value_ = value;
        if (fills) wakeEntitySlot(owner_);
        return *this;
    }
    operator T() const { return value_; }

    /// The value for a reader to fill in place; wakes the slot first, so the
    /// next tick looks at whatever the reader leaves.
    T& writable() {
        wakeEntitySlot(owner_);
        return value_;
    }

private:
    T value_;
    Entity* owner_;
};
