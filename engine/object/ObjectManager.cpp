#include "engine/object/ObjectManager.h"

#include <algorithm>
#include <iterator>

ObjectManager::~ObjectManager() { releaseObjects(); }

String ObjectManager::managerClassName() const { return String("ObjectManager"); }

bool ObjectManager::create() {
    created_ = true;
    return onCreate();
}

void ObjectManager::destroy() {
    onDestroy();
    created_ = false;
}

void ObjectManager::addObject(Object* object) {
    if (object == nullptr) return;
    objects_.push_back(Ref<Object>::share(object));
}

void ObjectManager::removeObject(Object* object) {
    // Take the references out first: a release may delete the object, and its
    // destructor may come back here.
    std::vector<Ref<Object>> removed;
    auto kept = std::stable_partition(objects_.begin(), objects_.end(),
                                      [object](const Ref<Object>& held) { return held.get() != object; });
    std::move(kept, objects_.end(), std::back_inserter(removed));
    objects_.erase(kept, objects_.end());
}

bool ObjectManager::holdsObject(const Object* object) const {
    return std::any_of(objects_.begin(), objects_.end(),
                       [object](const Ref<Object>& held) { return held.get() == object; });
}

void ObjectManager::releaseObjects() {
    // Out of the list before any release, for the same reason as above;
    // released in insertion order.
    std::vector<Ref<Object>> removed;
    removed.swap(objects_);
    for (Ref<Object>& held : removed) held.reset();
}

void ObjectManager::clearManager() {
    releaseObjects();
    created_ = false;
}
