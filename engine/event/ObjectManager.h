#pragma once
// The base of the engine's singleton managers (file, event, time, image
// format, display, render, style). A manager keeps the devices it was given,
// one reference each, and is brought up and down by the application's init
// and uninit through create and destroy.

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
    virtual ~ObjectManager() = default;

    /// The manager's class name ("ObjectManager", "EventManager", ...).
    virtual String managerClassName() const;

    /// Marks the manager created, then runs its own start-up; answers that.
    bool create();
    /// Runs the manager's own shut-down, then clears the created mark.
    void destroy();
    bool isCreated() const { return created_; }

protected:
    virtual bool onCreate() = 0;
    virtual void onDestroy() = 0;

    /// Retains the object and appends it; null does nothing.
    void addObject(Object* object);
    /// Releases and removes every occurrence of the object.
    void removeObject(Object* object);
    bool holdsObject(const Object* object) const;
    const std::vector<Ref<Object>>& objects() const { return objects_; }
    /// Releases every device and forgets the created mark (test resets).
    void clearManager();

private:
    std::vector<Ref<Object>> objects_;
    bool created_ = false;
};
