#pragma once
// A character's carried weight is asked several times a tick and changes
// rarely. What it is made of (item counts and weights, a weapon's loaded
// ammunition, inventory lists, equipment, the inventory link, entities leaving
// the table or the table itself) is kept in HeldField, whose every write moves
// one process-wide count on: a weight worked out at one count holds while the
// count stands.

#include <cstddef>
#include <cstdint>

namespace helditems {

inline std::uint64_t changes = 1;

/// Moves on with every change of what a carried weight is made of.
inline std::uint64_t epoch() { return changes; }
inline void touch() { ++changes; }

}  // namespace helditems

/// A value whose writes count as held-item changes. Reads are plain; a write
/// goes through assignment, the arithmetic operators or edit().
template <typename T>
class HeldField {
    static constexpr bool isList = requires(const T& list) { list.begin(); };

public:
    HeldField() = default;
    HeldField(const T& value) : value_(value) {}  // NOLINT: initialised like the plain field
    HeldField(const HeldField& other) : value_(other.value_) { helditems::touch(); }
    HeldField& operator=(const HeldField& other) {
        value_ = other.value_;
        helditems::touch();
        return *this;
    }
    HeldField& operator=(const T& value) {
        value_ = value;
        helditems::touch();
        return *this;
    }

    operator const T&() const { return value_; }  // NOLINT: reads like the plain field
    const T& get() const { return value_; }
    /// For a writer that fills the value in place at once (a stream read, a
    /// container edit): the change counts from here, so nothing may weigh
    /// between this call and the write.
    T& edit() {
        helditems::touch();
        return value_;
    }

    HeldField& operator+=(const T& delta) {
        value_ += delta;
        helditems::touch();
        return *this;
    }
    HeldField& operator-=(const T& delta) {
        value_ -= delta;
        helditems::touch();
        return *this;
    }
    HeldField& operator++() { return *this += T(1); }
    HeldField& operator--() { return *this -= T(1); }

    // Lists and arrays: read access without conversion.
    auto begin() const requires isList { return value_.begin(); }
    auto end() const requires isList { return value_.end(); }
    auto rbegin() const requires isList { return value_.rbegin(); }
    auto rend() const requires isList { return value_.rend(); }
    std::size_t size() const requires isList { return value_.size(); }
    bool empty() const requires isList { return value_.empty(); }
    decltype(auto) operator[](std::size_t i) const requires isList { return value_[i]; }
    decltype(auto) front() const requires isList { return value_.front(); }
    decltype(auto) back() const requires isList { return value_.back(); }
    friend bool operator==(const HeldField& a, const T& b) requires isList { return a.value_ == b; }

private:
    T value_{};
};
