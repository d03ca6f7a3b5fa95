#pragma once
// The event manager: connections per event type, the queue of deferred
// deliveries, and the event devices polled once per frame.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/event/Event.h"
#include "engine/event/EventCallback.h"
#include "engine/object/ObjectManager.h"
#include "engine/object/Object.h"

/// A source of events the event manager polls every frame (the time manager,
/// the sound manager, the native window's message pump).
class EventDevice : public Object {
public:
    String className() const override;
    /// Produces the device's events; answers true when it produced anything.
    virtual bool processEvents() = 0;
};

class EventManager : public ObjectManager {
public:
    EventManager();
    ~EventManager() override;

    String managerClassName() const override;

    /// Appends a copy of the callback to the type's connections; an index
    /// outside the table does nothing.
    void connect(const EventCallback& callback, int typeIndex);
    /// Removes from one type every connection equal to the callback.
    void disconnect(const EventCallback& callback, int typeIndex);
    /// Removes from one type every connection whose target is the handler.
    void disconnectWindow(EventHandler* handler, int typeIndex);
    /// Removes from every type every connection whose target is the handler.
    void disconnectHandler(EventHandler* handler);

    /// Dispatches the event to each connection of its type, in connection
    /// order. The caller keeps the event.
    void postEvent(Event* event);
    /// An immediate event runs the callback now; any other is cloned and
    /// queued with a copy of the callback.
    void dispatch(const EventCallback& callback, Event* event);

    /// Polls every device, then flushes the queue; true when a device
    /// reported activity or an event was delivered.
    bool processEvents();
    /// Delivers queued events, at most 2 x (queued at the start) + 40 of them;
    /// true when at least one was delivered.
    bool _flushEvents();

    /// Retains the device and appends it; null does nothing.
    void addDevice(EventDevice* device);
    /// Releases and removes every occurrence of the device.
    void removeDevice(EventDevice* device);
    /// Fills the vector with the devices in list order.
    void listDevices(std::vector<EventDevice*>& out) const;

    std::size_t queuedCount() const { return queue_.size(); }
    /// The number of connections of a type (0 outside the table).
    std::size_t connectionCount(int typeIndex) const;

    /// Drops the queue, the devices and every connection and clears the
    /// created mark; registered types stay.
    void resetForTests();

protected:
    bool onCreate() override;
    /// Drops undelivered events without delivering them.
    void onDestroy() override;

private:
    struct Delivery {
        EventCallback callback;
        std::unique_ptr<Event> event;
    };

    std::deque<Delivery> queue_;
};

/// The one event manager, built on first use.
EventManager& eventManager();
