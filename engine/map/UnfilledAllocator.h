#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

/// An allocator whose default-constructed elements are left unwritten, for
/// arrays that grow to sizes whose slots are all written before any is read
/// (the cells' packed slots, a walk's candidates): zero-filling them first
/// cost as much as the copy.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    static_assert(std::is_trivially_default_constructible_v<T>);
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};
