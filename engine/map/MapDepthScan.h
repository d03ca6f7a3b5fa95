#pragma once
// The depth sort's candidate filter. The repair scan compares one object
// with hundreds of its neighbours per frame, and nearly every comparison is
// settled by a few integer tests (apart on screen, beyond on an axis, drawing
// numbers). Those tests run here over columns of the fields they read, several
// candidates at once; only the candidates they cannot settle go to the full
// rule. Each vector path gives exactly the answers of the scalar one.

#include <cstddef>
#include <cstdint>
#include <vector>

class MapObjectCore;

/// The filter fields of the listed objects, one column per field, kept in
/// step with the list by swap. Each column has kPad readable entries past
/// the end so a vector load never leaves it.
struct DepthColumns {
    static constexpr std::size_t kPad = 16;

    /// Room for n objects; the values are unset until set().
    void resize(std::size_t n);
    void set(std::size_t i, const MapObjectCore& object);
    void swap(std::size_t i, std::size_t j);
    std::size_t size() const { return size_; }

    std::vector<std::int32_t> depthMin;
    std::vector<std::int32_t> depthMax;
    /// drawOrder with its top bit flipped, so signed order is the numbers' order; INT32_MIN: unnumbered.
    std::vector<std::int32_t> order;
    std::vector<std::int32_t> farX;
    std::vector<std::int32_t> nearY;
    std::vector<std::int32_t> farY;
    std::vector<std::int32_t> farZ;
    std::vector<std::int32_t> left;
    std::vector<std::int32_t> top;
    std::vector<std::int32_t> right;
    std::vector<std::int32_t> bottom;

private:
    std::size_t size_ = 0;
};

/// The object the scan compares the candidates with.
struct DepthProbe {
    /// Filled in field by field.
    DepthProbe() = default;
    /// Of the object, for the given strictness of the comparison.
    DepthProbe(const MapObjectCore& object, bool relaxed);

    std::int32_t depthMin = 0;
    std::int32_t depthMax = 0;
    /// As the order column: drawOrder with its top bit flipped.
    std::int32_t order = 0;
    std::int32_t nearX = 0;
    std::int32_t nearY = 0;
    std::int32_t farY = 0;
    std::int32_t nearZ = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    /// The object is unnumbered (drawOrder 0).
    bool unordered = true;
    /// A strict comparison of an entity: it goes after anything it stands on.
    bool mayStandOnTop = false;
};

enum class DepthScanPath : std::uint8_t { Scalar, Sse2, Avx2, Avx512 };

/// The first position k in [from, to) whose candidate the filter cannot
/// settle: its depth interval does not lie wholly nearer than the probe's and
/// the candidate is not surely drawn after it; or, when stopWhenApart, it lies
/// wholly nearer. Answers to when there is none.
std::size_t scanDepthCandidates(const DepthColumns& columns, const DepthProbe& probe, std::size_t from,
                                std::size_t to, bool stopWhenApart);
/// The same on a chosen path (which must be supported).
std::size_t scanDepthCandidates(DepthScanPath path, const DepthColumns& columns, const DepthProbe& probe,
                                std::size_t from, std::size_t to, bool stopWhenApart);

/// True when this machine runs the path.
bool depthScanPathSupported(DepthScanPath path);
/// The path the first overload takes: the widest this machine runs.
DepthScanPath depthScanPath();
/// Test hook: makes the first overload take the path (must be supported).
void setDepthScanPath(DepthScanPath path);
