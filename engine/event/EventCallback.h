#pragma once
// A receiver of events (EventHandler) and the records that name one of its
// member functions (EventCallback). Every record whose target is set is linked
// into its target's list, so a dying handler can null every record that still
// points at it: deliveries through such a record then do nothing.

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "engine/event/Event.h"

class EventCallback;

class EventHandler {
public:
    EventHandler();
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;
    /// Removes the handler's connections of every type, then nulls the target
    /// of every record still naming it.
    virtual ~EventHandler();

    /// Links a record naming this handler; answers the new count.
    int addReference(EventCallback* record);
    /// Unlinks the record when linked here; answers the new count.
    int removeReference(EventCallback* record);
    /// The number of records naming this handler.
    int referenceCount() const { return referenceCount_; }

protected:
    /// Around every delivery to this handler (a handler that dies during
    /// the call gets no end): a window counts itself busy so that it is not
    /// deleted under the handler, whatever the handler runs.
    virtual void beginDelivery() {}
    virtual void endDelivery() {}

private:
    EventCallback* firstReference_ = nullptr;
    EventCallback* lastReference_ = nullptr;
    int referenceCount_ = 0;

    friend class EventCallback;
};

class EventCallback {
public:
    EventCallback() noexcept = default;

    /// Binds a member function of the target's class. The function takes the
    /// event class it handles; an event of another class is not passed to it.
    template <typename Target, typename Owner, typename Result, typename EventClass>
    EventCallback(Target* target, Result (Owner::*method)(EventClass*)) {
        static_assert(std::is_base_of_v<EventHandler, Target>, "the target must be an EventHandler");
        static_assert(std::is_base_of_v<Owner, Target>, "the method must belong to the target's class");
        static_assert(std::is_base_of_v<Event, EventClass>, "the method must take an event");
        using Method = Result (Owner::*)(EventClass*);
        static_assert(sizeof(Method) <= kMethodSize, "member-function pointer too large");
        if (method != nullptr) {
            std::memcpy(method_, &method, sizeof(Method));
            thunk_ = &call<Target, Method, EventClass>;
        }
        attach(target);
    }
    /// A record naming the target without a member function (it delivers nothing).
    EventCallback(EventHandler* target, std::nullptr_t) { attach(target); }

    EventCallback(const EventCallback& other);
    /// Takes the other record's place in its target's list; the other is left unset.
    EventCallback(EventCallback&& other) noexcept;
    EventCallback& operator=(const EventCallback& other);
    ~EventCallback();

    /// The target; null when unset or when the target has died.
    EventHandler* target() const { return target_; }
    bool hasMethod() const { return thunk_ != nullptr; }

    /// Sends the event through this record: nothing when the target is null,
    /// otherwise EventManager::dispatch.
    void post(Event* event) const;
    /// Calls the member function on the target now, when both are set;
    /// answers whether it was called.
    bool invoke(Event* event) const;

    /// Same target and same member function.
    friend bool operator==(const EventCallback& a, const EventCallback& b);

private:
    static constexpr std::size_t kMethodSize = 2 * sizeof(void*);
    using Thunk = void (*)(EventHandler* target, const unsigned char* method, Event* event);

    template <typename Target, typename Method, typename EventClass>
    static void call(EventHandler* target, const unsigned char* method, Event* event) {
        Method bound;
        std::memcpy(&bound, method, sizeof(Method));
        EventClass* typed;
        if constexpr (std::is_same_v<EventClass, Event>) {
            typed = event;
        } else if (event != nullptr && typeid(*event) == typeid(EventClass)) {
            typed = static_cast<EventClass*>(event);  // the common case, without a hierarchy walk
        } else {
            typed = dynamic_cast<EventClass*>(event);
            if (typed == nullptr) return;
        }
        (static_cast<Target*>(target)->*bound)(typed);
    }

    void attach(EventHandler* target);
    void detach();

    EventHandler* target_ = nullptr;
    Thunk thunk_ = nullptr;
    alignas(void*) unsigned char method_[kMethodSize] = {};
    // Links in the target's list of records naming it.
    EventCallback* previousReference_ = nullptr;
    EventCallback* nextReference_ = nullptr;

    friend class EventHandler;
};
