#pragma once
// Events: small polymorphic objects whose class registered a type name. The
// index a registration answers is the event's type; connections are made per
// type index.

#include <memory>

#include "engine/string/String.h"

class Event {
public:
    virtual ~Event() = default;

    /// The index under which the event's class registered its type name.
    virtual int type() const = 0;
    /// A new heap copy of the event, of the same class and with the same fields.
    virtual std::unique_ptr<Event> clone() const = 0;
    /// True: handlers run at once inside the post. False (the default): the
    /// event is cloned and queued until the next flush.
    virtual bool isImmediate() const { return false; }

protected:
    Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
};

/// Implements type and clone for an event class that has a static
/// eventType() and can be copied.
template <typename Derived>
class EventOf : public Event {
public:
    int type() const override { return Derived::eventType(); }
    std::unique_ptr<Event> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

/// Appends a type with the name and no connections; answers its 0-based
/// index. A name registered twice gives two separate types.
int registerEventType(const char* name);
/// The number of registered types.
int eventTypeCount();
/// The registered name of a type; empty for an index outside the table.
String eventTypeName(int typeIndex);
