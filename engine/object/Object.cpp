/*
 * Counts an object's owners and supplies overridable defaults; the release that reaches 0 returns
 * a literal because count_ is gone.
 */
#include "engine/object/Object.h"

std::int32_t RefCount::retain() { return ++count_; }

std::int32_t RefCount::release() {
    if (--count_ == 0) {
        delete this;
        return 0;
    }
    return count_;
}

String Object::className() const { return String("Object"); }

std::size_t Object::memorySize() const { return 0; }

bool Object::isPinned() const { return false; }
