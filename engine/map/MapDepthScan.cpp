/*
 * Walks a range of the depth columns against one probe and answers the first position the integer
 * tests leave open. Four scans do the same tests on 1, 4, 8 or 16 candidates a step, so a change
 * to one test has to be made in all four. The columns must be sized and filled, and kept in step
 * with the caller's list, before a scan reads them. The shorter scan overload runs the
 * process-wide path, picked from the processor's features at first use; the longer one takes the
 * path from its caller.
 */
#include "engine/map/MapDepthScan.h"

#include <immintrin.h>

#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <utility>

#include "engine/map/MapObjectCore.h"

// Every path evaluates, per candidate b against the probe a:
//   reach         b's depth interval does not lie wholly nearer than a's
//   unordered     a or b has no drawing number
//   numberedFirst both numbered and a's number is the smaller
//   aOnTop        strict, a is an entity and stands on or above b
//   entangled     the screen rectangles meet and a lies beyond b on no axis
//   surely        (unordered and not aOnTop and not entangled) or numberedFirst
// and stops at the first candidate with reach and not surely, or without
// reach when stopWhenApart. "surely" implies the full rule answers true.

namespace {

// What orderKey makes of drawOrder 0. No other number maps to it, so one equality test per
// candidate finds the unnumbered ones.
constexpr std::int32_t kUnnumbered = std::numeric_limits<std::int32_t>::min();

// SSE2 and AVX2 compare 32-bit integers as signed only, so the unsigned numbers are moved into
// signed order: 1 becomes INT32_MIN + 1, 0x80000000 becomes 0 and 0xFFFFFFFF becomes INT32_MAX.
std::int32_t orderKey(std::uint32_t drawOrder) { return static_cast<std::int32_t>(drawOrder ^ 0x80000000u); }

// The plain form of the rule, one candidate a step, which therefore never touches the columns'
// padding. The vector scans compute the same named values as lane masks.
std::size_t scanScalar(const DepthColumns& c, const DepthProbe& a, std::size_t from, std::size_t to,
                       bool stopWhenApart) {
    for (std::size_t k = from; k < to; ++k) {
        // Touching intervals do not reach: with a.depthMin 100, a candidate whose depthMax is 100
        // lies wholly nearer, one with 101 reaches.
        const bool reach = c.depthMax[k] > a.depthMin;
        const bool unordered = a.unordered || c.order[k] == kUnnumbered;
        // With a numbered 5 and b numbered 9 the candidate is passed over. With 9 against 5, or
        // with equal numbers, it is neither unordered nor numberedFirst and so goes to the full
        // rule.
        const bool numberedFirst = !unordered && c.order[k] > a.order;
        // Equality counts as standing: a nearY of 50 on a farY of 50 is on top. This only
        // withholds the quick answer; the full rule then decides.
        const bool aOnTop = a.mayStandOnTop && !(c.farY[k] > a.nearY);
        const bool meet = a.right > c.left[k] && c.right[k] > a.left && a.bottom > c.top[k] && c.bottom[k] > a.top;
        // The negation of the full rule's test that a lies beyond b on x, y or z. If any of the
        // three fails, a is drawn first even where the rectangles meet.
        const bool notBeyond = c.farX[k] > a.nearX && a.farY > c.nearY[k] && c.farZ[k] > a.nearZ;
        const bool surely = (unordered && !aOnTop && !(meet && notBeyond)) || numberedFirst;
        // The two reasons to stop share one return value, so a caller passing stopWhenApart must
        // test the depths again to tell them apart.
        if (reach ? !surely : stopWhenApart) return k;
    }
    return to;
}

// Turns a block's lane mask into a position. The mask must not be 0, for which __builtin_ctz is
// undefined.
std::size_t firstOf(std::size_t k, unsigned mask, std::size_t to) {
    const std::size_t found = k + static_cast<std::size_t>(__builtin_ctz(mask));
    // The last block may run past to, into entries outside the range or into padding with
    // arbitrary values. With k 8, to 10 and mask 0b0100 the hit is at 10, so the answer is to;
    // higher bits lie further out still and lose nothing.
    return found < to ? found : to;
}

// Four candidates a step, each test giving a lane of all ones or all zeros. The range must lie
// within the columns' size, as the last load may begin at its final entry and read three past it.
std::size_t scanSse2(const DepthColumns& c, const DepthProbe& a, std::size_t from, std::size_t to,
                     bool stopWhenApart) {
    const __m128i aDepthMin = _mm_set1_epi32(a.depthMin);
    const __m128i aOrder = _mm_set1_epi32(a.order);
    const __m128i aNearX = _mm_set1_epi32(a.nearX);
    const __m128i aNearY = _mm_set1_epi32(a.nearY);
    const __m128i aFarY = _mm_set1_epi32(a.farY);
    const __m128i aNearZ = _mm_set1_epi32(a.nearZ);
    const __m128i aLeft = _mm_set1_epi32(a.left);
    const __m128i aTop = _mm_set1_epi32(a.top);
    const __m128i aRight = _mm_set1_epi32(a.right);
    const __m128i aBottom = _mm_set1_epi32(a.bottom);
    // The probe's flags are widened to full lanes so they combine bitwise with the compare
    // results.
    const __m128i aUnordered = _mm_set1_epi32(a.unordered ? -1 : 0);
    const __m128i aMayStand = _mm_set1_epi32(a.mayStandOnTop ? -1 : 0);
    const __m128i stop = _mm_set1_epi32(stopWhenApart ? -1 : 0);
    const __m128i unnumbered = _mm_set1_epi32(kUnnumbered);
    const auto load = [](const std::vector<std::int32_t>& column, std::size_t k) {
        // Unaligned, because a scan may start at any position: the caller resumes one past the
        // last candidate it examined.
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(column.data() + k));
    };
    for (std::size_t k = from; k < to; k += 4) {
        const __m128i reach = _mm_cmpgt_epi32(load(c.depthMax, k), aDepthMin);
        const __m128i order = load(c.order, k);
        const __m128i unordered = _mm_or_si128(aUnordered, _mm_cmpeq_epi32(order, unnumbered));
        const __m128i numberedFirst = _mm_andnot_si128(unordered, _mm_cmpgt_epi32(order, aOrder));
        // andnot inverts its first operand, so this reads "not farY greater than nearY, and a may
        // stand on top".
        const __m128i aOnTop = _mm_andnot_si128(_mm_cmpgt_epi32(load(c.farY, k), aNearY), aMayStand);
        const __m128i meet = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(aRight, load(c.left, k)), _mm_cmpgt_epi32(load(c.right, k), aLeft)),
            _mm_and_si128(_mm_cmpgt_epi32(aBottom, load(c.top, k)), _mm_cmpgt_epi32(load(c.bottom, k), aTop)));
        const __m128i notBeyond =
            _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(load(c.farX, k), aNearX), _mm_cmpgt_epi32(aFarY, load(c.nearY, k))),
                          _mm_cmpgt_epi32(load(c.farZ, k), aNearZ));
        const __m128i surely = _mm_or_si128(
            _mm_andnot_si128(_mm_or_si128(aOnTop, _mm_and_si128(meet, notBeyond)), unordered), numberedFirst);
        // The scalar return condition without a branch: lanes that reach give not surely, the
        // others give stop.
        const __m128i unsettled = _mm_or_si128(_mm_andnot_si128(surely, reach), _mm_andnot_si128(reach, stop));
        // Takes the sign bit of each lane, so bit 0 is candidate k and bit 3 is k + 3.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(unsettled)));
        if (mask != 0) return firstOf(k, mask, to);
    }
    return to;
}

// Carries the same target as its caller: a 256-bit intrinsic cannot be inlined into a function
// compiled without AVX2.
__attribute__((target("avx2"))) inline __m256i load256(const std::vector<std::int32_t>& column, std::size_t k) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column.data() + k));
}

__attribute__((target("avx512f"))) inline __m512i load512(const std::vector<std::int32_t>& column, std::size_t k) {
    return _mm512_loadu_si512(column.data() + k);
}

// The SSE2 scan at eight lanes. The attribute lets this one function use AVX2 while the rest of
// the file stays at the baseline, so it may run only after the processor has been asked.
__attribute__((target("avx2"))) std::size_t scanAvx2(const DepthColumns& c, const DepthProbe& a, std::size_t from,
                                                     std::size_t to, bool stopWhenApart) {
    const __m256i aDepthMin = _mm256_set1_epi32(a.depthMin);
    const __m256i aOrder = _mm256_set1_epi32(a.order);
    const __m256i aNearX = _mm256_set1_epi32(a.nearX);
    const __m256i aNearY = _mm256_set1_epi32(a.nearY);
    const __m256i aFarY = _mm256_set1_epi32(a.farY);
    const __m256i aNearZ = _mm256_set1_epi32(a.nearZ);
    const __m256i aLeft = _mm256_set1_epi32(a.left);
    const __m256i aTop = _mm256_set1_epi32(a.top);
    const __m256i aRight = _mm256_set1_epi32(a.right);
    const __m256i aBottom = _mm256_set1_epi32(a.bottom);
    const __m256i aUnordered = _mm256_set1_epi32(a.unordered ? -1 : 0);
    const __m256i aMayStand = _mm256_set1_epi32(a.mayStandOnTop ? -1 : 0);
    const __m256i stop = _mm256_set1_epi32(stopWhenApart ? -1 : 0);
    const __m256i unnumbered = _mm256_set1_epi32(kUnnumbered);
    for (std::size_t k = from; k < to; k += 8) {
        const __m256i reach = _mm256_cmpgt_epi32(load256(c.depthMax, k), aDepthMin);
        const __m256i order = load256(c.order, k);
        const __m256i unordered = _mm256_or_si256(aUnordered, _mm256_cmpeq_epi32(order, unnumbered));
        const __m256i numberedFirst = _mm256_andnot_si256(unordered, _mm256_cmpgt_epi32(order, aOrder));
        const __m256i aOnTop = _mm256_andnot_si256(_mm256_cmpgt_epi32(load256(c.farY, k), aNearY), aMayStand);
        const __m256i meet = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(aRight, load256(c.left, k)),
                                                               _mm256_cmpgt_epi32(load256(c.right, k), aLeft)),
                                              _mm256_and_si256(_mm256_cmpgt_epi32(aBottom, load256(c.top, k)),
                                                               _mm256_cmpgt_epi32(load256(c.bottom, k), aTop)));
        const __m256i notBeyond = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(load256(c.farX, k), aNearX),
                                                                    _mm256_cmpgt_epi32(aFarY, load256(c.nearY, k))),
                                                   _mm256_cmpgt_epi32(load256(c.farZ, k), aNearZ));
        const __m256i surely = _mm256_or_si256(
            _mm256_andnot_si256(_mm256_or_si256(aOnTop, _mm256_and_si256(meet, notBeyond)), unordered),
            numberedFirst);
        const __m256i unsettled =
            _mm256_or_si256(_mm256_andnot_si256(surely, reach), _mm256_andnot_si256(reach, stop));
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(unsettled)));
        if (mask != 0) return firstOf(k, mask, to);
    }
    return to;
}

// Sixteen candidates a step. Compares here yield 16-bit masks instead of vectors, so the logic
// runs in plain integers. The last load can read 15 entries past the end, which kPad of 16 covers;
// a wider step would need more padding.
__attribute__((target("avx512f"))) std::size_t scanAvx512(const DepthColumns& c, const DepthProbe& a,
                                                          std::size_t from, std::size_t to, bool stopWhenApart) {
    const __m512i aDepthMin = _mm512_set1_epi32(a.depthMin);
    const __m512i aOrder = _mm512_set1_epi32(a.order);
    const __m512i aNearX = _mm512_set1_epi32(a.nearX);
    const __m512i aNearY = _mm512_set1_epi32(a.nearY);
    const __m512i aFarY = _mm512_set1_epi32(a.farY);
    const __m512i aNearZ = _mm512_set1_epi32(a.nearZ);
    const __m512i aLeft = _mm512_set1_epi32(a.left);
    const __m512i aTop = _mm512_set1_epi32(a.top);
    const __m512i aRight = _mm512_set1_epi32(a.right);
    const __m512i aBottom = _mm512_set1_epi32(a.bottom);
    const __m512i unnumbered = _mm512_set1_epi32(kUnnumbered);
    // One bit per lane, matching the compare masks.
    const unsigned aUnordered = a.unordered ? 0xFFFFu : 0u;
    const unsigned aMayStand = a.mayStandOnTop ? 0xFFFFu : 0u;
    const unsigned stop = stopWhenApart ? 0xFFFFu : 0u;
    for (std::size_t k = from; k < to; k += 16) {
        const unsigned reach = _mm512_cmpgt_epi32_mask(load512(c.depthMax, k), aDepthMin);
        const __m512i order = load512(c.order, k);
        const unsigned unordered = aUnordered | _mm512_cmpeq_epi32_mask(order, unnumbered);
        const unsigned numberedFirst = ~unordered & _mm512_cmpgt_epi32_mask(order, aOrder);
        // The complement also sets the bits above the sixteen lanes; the and with aMayStand clears
        // them again.
        const unsigned aOnTop = aMayStand & ~static_cast<unsigned>(_mm512_cmpgt_epi32_mask(load512(c.farY, k), aNearY));
        const unsigned meet = _mm512_cmpgt_epi32_mask(aRight, load512(c.left, k)) &
                              _mm512_cmpgt_epi32_mask(load512(c.right, k), aLeft) &
                              _mm512_cmpgt_epi32_mask(aBottom, load512(c.top, k)) &
                              _mm512_cmpgt_epi32_mask(load512(c.bottom, k), aTop);
        const unsigned notBeyond = _mm512_cmpgt_epi32_mask(load512(c.farX, k), aNearX) &
                                   _mm512_cmpgt_epi32_mask(aFarY, load512(c.nearY, k)) &
                                   _mm512_cmpgt_epi32_mask(load512(c.farZ, k), aNearZ);
        const unsigned surely = (unordered & ~(aOnTop | (meet & notBeyond))) | numberedFirst;
        // The mask keeps the result to the sixteen lanes, so firstOf cannot be given a bit that
        // stands for no candidate.
        const unsigned unsettled = ((reach & ~surely) | (~reach & stop)) & 0xFFFFu;
        if (unsettled != 0) return firstOf(k, unsettled, to);
    }
    return to;
}

// Asks for the widest first, as a processor with AVX-512F also reports AVX2. SSE2 is the floor and
// is not tested for.
DepthScanPath widestPath() {
    // Needed before __builtin_cpu_supports if this can run ahead of the program's constructors;
    // calling it again does no harm.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return DepthScanPath::Avx512;
    if (__builtin_cpu_supports("avx2")) return DepthScanPath::Avx2;
    return DepthScanPath::Sse2;
}

// A function-local static, so the processor is asked once, at first use. Handed out by reference
// because setDepthScanPath writes through it.
DepthScanPath& chosenPath() {
    static DepthScanPath path = widestPath();
    return path;
}

}  // namespace

// Size_ keeps the count without the padding, so the vectors' own size() is larger by kPad. Entries
// kept from an earlier, longer list stay until set() overwrites them.
void DepthColumns::resize(std::size_t n) {
    size_ = n;
    for (std::vector<std::int32_t>* column :
         {&depthMin, &depthMax, &order, &farX, &nearY, &farY, &farZ, &left, &top, &right, &bottom}) {
        column->resize(n + kPad);
    }
}

// The sort's setColumns writes the same fields from its packed key; the two must stay in
// agreement.
void DepthColumns::set(std::size_t i, const MapObjectCore& object) {
    depthMin[i] = object.depthMin;
    depthMax[i] = object.depthMax;
    order[i] = orderKey(object.drawOrder);
    farX[i] = object.farCorner.x;
    nearY[i] = object.position.y;
    farY[i] = object.farCorner.y;
    farZ[i] = object.farCorner.z;
    left[i] = object.screenRect.left;
    top[i] = object.screenRect.top;
    right[i] = object.screenRect.right;
    bottom[i] = object.screenRect.bottom;
}

// Must accompany each swap in the caller's list, or the scans answer positions of other objects. A
// new column belongs in this list and in that of resize.
void DepthColumns::swap(std::size_t i, std::size_t j) {
    for (std::vector<std::int32_t>* column :
         {&depthMin, &depthMax, &order, &farX, &nearY, &farY, &farZ, &left, &top, &right, &bottom}) {
        std::swap((*column)[i], (*column)[j]);
    }
}

// Relaxed or a tile instance clears mayStandOnTop, which switches the aOnTop test off, as the full
// rule skips its standing tests when relaxed.
DepthProbe::DepthProbe(const MapObjectCore& object, bool relaxed)
    : depthMin(object.depthMin),
      depthMax(object.depthMax),
      order(orderKey(object.drawOrder)),
      nearX(object.position.x),
      nearY(object.position.y),
      farY(object.farCorner.y),
      nearZ(object.position.z),
      left(object.screenRect.left),
      top(object.screenRect.top),
      right(object.screenRect.right),
      bottom(object.screenRect.bottom),
      unordered(object.drawOrder == 0),
      mayStandOnTop(!relaxed && !object.isTileInstance()) {}

// Running a path the processor lacks would fault on an illegal instruction; nothing is checked
// here, since this is called for each stop of the sort.
std::size_t scanDepthCandidates(DepthScanPath path, const DepthColumns& columns, const DepthProbe& probe,
                                std::size_t from, std::size_t to, bool stopWhenApart) {
    if (from >= to) return to;
    switch (path) {
        case DepthScanPath::Avx512:
            return scanAvx512(columns, probe, from, to, stopWhenApart);
        case DepthScanPath::Avx2:
            return scanAvx2(columns, probe, from, to, stopWhenApart);
        case DepthScanPath::Sse2:
            return scanSse2(columns, probe, from, to, stopWhenApart);
        // Leaves the switch for the scalar scan below, which needs no processor feature.
        case DepthScanPath::Scalar:
            break;
    }
    return scanScalar(columns, probe, from, to, stopWhenApart);
}

std::size_t scanDepthCandidates(const DepthColumns& columns, const DepthProbe& probe, std::size_t from,
                                std::size_t to, bool stopWhenApart) {
    return scanDepthCandidates(chosenPath(), columns, probe, from, to, stopWhenApart);
}

bool depthScanPathSupported(DepthScanPath path) {
    __builtin_cpu_init();
    switch (path) {
        case DepthScanPath::Avx512:
            return __builtin_cpu_supports("avx512f");
        case DepthScanPath::Avx2:
            return __builtin_cpu_supports("avx2");
        case DepthScanPath::Sse2:
        case DepthScanPath::Scalar:
            break;
    }
    return true;
}

DepthScanPath depthScanPath() { return chosenPath(); }

// Changes the path for the whole process, not just for the calling thread.
void setDepthScanPath(DepthScanPath path) {
    // Checked in release builds too, so a wrong choice ends here rather than inside a later scan.
    if (!depthScanPathSupported(path)) std::abort();
    chosenPath() = path;
}
