#include "engine/event/EventManager.h"

#include <algorithm>

#include "engine/object/Ref.h"
#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"

namespace {

struct EventTypeRecord {
    String name;
    std::vector<EventCallback> connections;
};

// Built by the first registration, wherever that happens during static
// initialisation.
std::vector<EventTypeRecord>& eventTypeTable() {
    static std::vector<EventTypeRecord> table = [] {
        std::vector<EventTypeRecord> records;
        records.reserve(200);
        return records;
    }();
    return table;
}

bool validType(int typeIndex) {
    return typeIndex >= 0 && static_cast<std::size_t>(typeIndex) < eventTypeTable().size();
}

}  // namespace

int registerEventType(const char* name) {
    std::vector<EventTypeRecord>& table = eventTypeTable();
    table.push_back(EventTypeRecord{String(name), {}});
    return static_cast<int>(table.size() - 1);
}

int eventTypeCount() { return static_cast<int>(eventTypeTable().size()); }

String eventTypeName(int typeIndex) {
    if (!validType(typeIndex)) return String();
    return eventTypeTable()[static_cast<std::size_t>(typeIndex)].name;
}

String EventDevice::className() const { return String("EventDevice"); }

// The type table must outlive the manager, whose destructor drops queued
// records and whose users disconnect from the table.
EventManager::EventManager() { eventTypeTable(); }

EventManager::~EventManager() = default;

String EventManager::managerClassName() const { return String("EventManager"); }

void EventManager::connect(const EventCallback& callback, int typeIndex) {
    if (!validType(typeIndex)) return;
    eventTypeTable()[static_cast<std::size_t>(typeIndex)].connections.push_back(callback);
}

void EventManager::disconnect(const EventCallback& callback, int typeIndex) {
    if (!validType(typeIndex)) return;
    std::erase(eventTypeTable()[static_cast<std::size_t>(typeIndex)].connections, callback);
}

void EventManager::disconnectWindow(EventHandler* handler, int typeIndex) {
    if (!validType(typeIndex)) return;
    std::erase_if(eventTypeTable()[static_cast<std::size_t>(typeIndex)].connections,
                  [handler](const EventCallback& connection) { return connection.target() == handler; });
}

void EventManager::disconnectHandler(EventHandler* handler) {
    for (EventTypeRecord& record : eventTypeTable()) {
        std::erase_if(record.connections,
                      [handler](const EventCallback& connection) { return connection.target() == handler; });
    }
}

std::size_t EventManager::connectionCount(int typeIndex) const {
    if (!validType(typeIndex)) return 0;
    return eventTypeTable()[static_cast<std::size_t>(typeIndex)].connections.size();
}

void EventManager::postEvent(Event* event) {
    if (event == nullptr) return;
    const int typeIndex = event->type();
    if (!validType(typeIndex)) return;
    const std::size_t index = static_cast<std::size_t>(typeIndex);
    if (event->isImmediate()) {
        // Handlers run inside this walk and may connect, disconnect or die:
        // walk a copy. A copy whose handler dies loses its target and is skipped.
        const std::vector<EventCallback> connections = eventTypeTable()[index].connections;
        for (const EventCallback& connection : connections) connection.invoke(event);
        return;
    }
    // Deferred: only clones run here; the table is indexed afresh each step so
    // that the walk stays valid whatever they do.
    for (std::size_t i = 0; i < eventTypeTable()[index].connections.size(); ++i) {
        dispatch(eventTypeTable()[index].connections[i], event);
    }
}

void EventManager::dispatch(const EventCallback& callback, Event* event) {
    if (event == nullptr) return;
    if (event->isImmediate()) {
        callback.invoke(event);
        return;
    }
    queue_.push_back(Delivery{callback, event->clone()});
}

bool EventManager::processEvents() {
    static Profile section("EventManager::processEvents()");
    ProfileScope scope(&section);
    bool active = false;
    // Each device is held while it runs, so one that removes itself (or
    // another) is not deleted under its own call; a device removed earlier in
    // this poll is skipped.
    std::vector<Ref<EventDevice>> devices;
    devices.reserve(objects().size());
    for (const Ref<Object>& object : objects()) {
        devices.push_back(Ref<EventDevice>::share(static_cast<EventDevice*>(object.get())));
    }
    for (const Ref<EventDevice>& device : devices) {
        if (!holdsObject(device.get())) continue;
        if (device->processEvents()) active = true;
    }
    if (_flushEvents()) active = true;
    return active;
}

bool EventManager::_flushEvents() {
    static Profile section("EventManager::_flushEvents()");
    ProfileScope scope(&section);
    std::size_t allowance = 2 * queue_.size() + 40;
    bool delivered = false;
    while (allowance > 0 && !queue_.empty()) {
        // Taken off first: the handler may post more events or flush again.
        const Delivery delivery = std::move(queue_.front());
        queue_.pop_front();
        if (delivery.callback.invoke(delivery.event.get())) delivered = true;
        --allowance;
    }
    if (allowance == 0 && !queue_.empty()) {
        reportWarning("event/event_manager", 293, "Something nasty in the defered list is spamming");
    }
    return delivered;
}

void EventManager::addDevice(EventDevice* device) { addObject(device); }

void EventManager::removeDevice(EventDevice* device) { removeObject(device); }

void EventManager::listDevices(std::vector<EventDevice*>& out) const {
    out.resize(objects().size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<EventDevice*>(objects()[i].get());
}

bool EventManager::onCreate() { return true; }

void EventManager::onDestroy() {
    std::deque<Delivery> dropped;
    dropped.swap(queue_);
}

void EventManager::resetForTests() {
    onDestroy();
    clearManager();
    for (EventTypeRecord& record : eventTypeTable()) {
        std::vector<EventCallback> dropped;
        dropped.swap(record.connections);
    }
}

EventManager& eventManager() {
    static EventManager manager;
    return manager;
}
