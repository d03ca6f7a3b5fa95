#pragma once
// The base of engine objects with several owners. A new object starts with
// one reference, held by its creator; each further owner retains it and every
// owner releases it once; the last release deletes it.

#include <cstddef>
#include <cstdint>

#include "engine/string/String.h"

class RefCount {
public:
    RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    /// Adds an owner; answers the new count.
    virtual std::int32_t retain();
    /// Drops an owner; at 0 the object deletes itself and 0 is answered.
    virtual std::int32_t release();
    virtual ~RefCount() = default;

    std::int32_t refCount() const { return count_; }

private:
    std::int32_t count_ = 1;
};

class Object : public RefCount {
public:
    Object() = default;

    /// The name of the object's class.
    virtual String className() const;
    /// An estimate of the bytes the object holds, for caches bounded by size.
    virtual std::size_t memorySize() const;
    /// True: a size-bounded cache never evicts it (and stops evicting there); false by default.
    virtual bool isPinned() const;
};
