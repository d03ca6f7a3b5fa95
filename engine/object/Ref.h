#pragma once
// An owning pointer to a reference-counted object: it holds one reference and
// releases it when it lets go, so call sites never pair retain and release by
// hand.

#include <cstddef>
#include <type_traits>
#include <utility>

#include "engine/object/Object.h"

template <typename T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}  // NOLINT: converting on purpose

    /// Takes over a reference the caller already holds (for example the one a
    /// new object starts with).
    static Ref adopt(T* object) noexcept { return Ref(object); }
    /// Becomes one more owner of the object.
    static Ref share(T* object) {
        if (object != nullptr) object->retain();
        return Ref(object);
    }

    Ref(const Ref& other) : object_(other.object_) {
        if (object_ != nullptr) object_->retain();
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : object_(other.get()) {  // NOLINT: converting on purpose
        if (object_ != nullptr) object_->retain();
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : object_(other.detach()) {}  // NOLINT: converting on purpose

    ~Ref() {
        if (object_ != nullptr) object_->release();
    }

    Ref& operator=(Ref other) noexcept {
        swap(other);
        return *this;
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    /// Releases the held reference and holds nothing.
    void reset() noexcept { Ref().swap(*this); }
    /// Hands the held reference to the caller, who must release it.
    [[nodiscard]] T* detach() noexcept { return std::exchange(object_, nullptr); }
    void swap(Ref& other) noexcept { std::swap(object_, other.object_); }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.object_ == b.object_; }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.object_ == nullptr; }

private:
    explicit Ref(T* object) noexcept : object_(object) {}

    T* object_ = nullptr;
};

/// Makes a new object owned by the answered Ref.
template <typename T, typename... Args>
Ref<T> makeRef(Args&&... args) {
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}
