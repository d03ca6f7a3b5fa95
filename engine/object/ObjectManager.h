#pragma once
// The base of the engine's singleton managers (file, event, time, image
// format, display, render, style). A manager keeps the devices it was given,
// one reference each, in the order given, and is brought up and down by the
// application's init and uninit through create and destroy. Each manager
// offers typed addDevice, removeDevice and listDevices over the list.

#include <cstddef>
#include <vector>

#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class ObjectManager {
public:
    ObjectManager() = default;
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;
    /// Releases every device still held.
    virtual ~ObjectManager();

    /// The manager's class name ("ObjectManager", "EventManager", ...).
    virtual String managerClassName() const;

    /// Marks the manager created, then runs its own start-up; answers that.
    bool create();
    /// Runs the manager's own shut-down, then clears the created mark.
    void destroy();
    /// Whether create has run and destroy has not since. A manager whose
    /// start-up needs another tests this first.
    bool isCreated() const { return created_; }
    /// How many devices are held (an object held twice counts twice).
    std::size_t objectCount() const { return objects_.size(); }

protected:
    virtual bool onCreate() = 0;
    virtual void onDestroy() = 0;

    /// Retains the object and appends it; null does nothing.
    void addObject(Object* object);
    /// Releases and removes every occurrence of the object.
    void removeObject(Object* object);
    bool holdsObject(const Object* object) const;
    const std::vector<Ref<Object>>& objects() const { return objects_; }
    /// Releases every device, in order.
    void releaseObjects();
    /// Releases every device and forgets the created mark (test resets).
    void clearManager();

private:
    std::vector<Ref<Object>> objects_;
    bool created_ = false;
};
