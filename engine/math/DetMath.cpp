#include "engine/math/DetMath.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace detmath {

namespace {

constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kHalfPiHi = 1.57079632673412561417e+00;
constexpr double kHalfPiMid = 6.07710050650619224932e-11;
constexpr double kHalfPiLo = 2.02226624879595063154e-21;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool isNaN(double x) { return x != x; }

/// Truncated toward zero without a library call. From 2^52 up every double is
/// whole already, and converting one past 2^63 to an integer is undefined.
double wholePart(double x) {
    if (!(x < 0x1p52 && x > -0x1p52)) return x;
    return static_cast<double>(static_cast<long long>(x));
}

/// True when adding the term, or any smaller one, leaves the sum as it is: the
/// term is below half the gap from the sum to its nearer neighbour, which is at
/// least |sum| * 2^-53, with a factor of two to spare. Ending a series there
/// gives the bits the whole series gives, only sooner.
bool negligible(double term, double sum) { return std::fabs(term) < std::fabs(sum) * 0x1p-55; }

/// sin on -pi/4..pi/4 (Taylor terms to x^21).
double sinKernel(double x) {
    const double z = x * x;
    // Each term is then no larger than the one before, so the first negligible one ends the sum.
    const bool shrinking = z <= 1.0;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 10; ++n) {
        term *= -z / static_cast<double>((2 * n) * (2 * n + 1));
        if (shrinking && negligible(term, sum)) break;
        sum += term;
    }
    return sum;
}

/// cos on -pi/4..pi/4 (Taylor terms to x^20).
double cosKernel(double x) {
    const double z = x * x;
    const bool shrinking = z <= 1.0;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 10; ++n) {
        term *= -z / static_cast<double>((2 * n - 1) * (2 * n));
        if (shrinking && negligible(term, sum)) break;
        sum += term;
    }
    return sum;
}

/// x - k * pi / 2 with k the nearest integer, and k modulo 4.
double reduceQuarterTurns(double x, int& quadrant) {
    // Past 2^52 neighbouring doubles lie a whole unit or more apart, so the
    // angle means little; an exact remainder keeps the answer a sine or cosine
    // (and the same on every machine) instead of a series run far off its range.
    if (!(x < 0x1p52 && x > -0x1p52)) x = std::fmod(x, 2.0 * kPi);
    const double k = wholePart(x * (2.0 / kPi) + (x < 0.0 ? -0.5 : 0.5));
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    return ((x - k * kHalfPiHi) - k * kHalfPiMid) - k * kHalfPiLo;
}

#if defined(__SSE2__)
// Two doubles worked side by side. Each packed operation is the scalar one, exactly rounded,
// in each lane. A series goes on until its term is negligible in both lanes: the lane that got
// there first adds terms that leave its sum as it is (each is smaller than the one that was
// negligible), and no mask stands between one sum and the next.
using Lanes = __m128d;

Lanes lanesOf(double first, double second) { return _mm_set_pd(second, first); }
double firstLane(Lanes v) { return _mm_cvtsd_f64(v); }
double secondLane(Lanes v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
Lanes pickLanes(Lanes mask, Lanes yes, Lanes no) { return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no)); }
Lanes signBits() { return _mm_set1_pd(-0.0); }
Lanes negatedLanes(Lanes v) { return _mm_xor_pd(v, signBits()); }
Lanes magnitudes(Lanes v) { return _mm_andnot_pd(signBits(), v); }
/// Where the term would leave the sum as it is: negligible() in each lane.
Lanes negligibleLanes(Lanes term, Lanes sum) {
    return _mm_cmplt_pd(magnitudes(term), _mm_mul_pd(magnitudes(sum), _mm_set1_pd(0x1p-55)));
}
bool bothLanes(Lanes mask) { return _mm_movemask_pd(mask) == 3; }

/// atan in each lane of finite inputs, with atan's operations in atan's order.
Lanes atanLanes(Lanes x) {
    const Lanes one = _mm_set1_pd(1.0);
    const Lanes negative = _mm_cmplt_pd(x, _mm_setzero_pd());
    Lanes a = pickLanes(negative, negatedLanes(x), x);
    const Lanes inverted = _mm_cmpgt_pd(a, one);
    // A heading keeps its octant for many steps, so this branch is well foreseen.
    if (_mm_movemask_pd(inverted) != 0) a = pickLanes(inverted, _mm_div_pd(one, a), a);
    for (int i = 0; i < 2; ++i) a = _mm_div_pd(a, _mm_add_pd(one, _mm_sqrt_pd(_mm_add_pd(one, _mm_mul_pd(a, a)))));
    const Lanes minusZ = negatedLanes(_mm_mul_pd(a, a));
    Lanes power = a;
    Lanes sum = a;
    Lanes ended = _mm_setzero_pd();
    for (int n = 3; n <= 41; n += 2) {
        power = _mm_mul_pd(power, minusZ);
        const Lanes term = _mm_div_pd(power, _mm_set1_pd(static_cast<double>(n)));
        ended = _mm_or_pd(ended, negligibleLanes(term, sum));
        if (bothLanes(ended)) break;
        sum = _mm_add_pd(sum, term);
    }
    Lanes result = _mm_mul_pd(_mm_set1_pd(4.0), sum);
    result = pickLanes(inverted, _mm_sub_pd(_mm_set1_pd(kPi / 2.0), result), result);
    return pickLanes(negative, negatedLanes(result), result);
}

/// sinKernel(r) and cosKernel(r) side by side.
void kernelsTogether(double r, double& sine, double& cosine) {
    const double z = r * r;
    const bool shrinking = z <= 1.0;
    const Lanes minusZ = _mm_set1_pd(-z);
    Lanes term = lanesOf(r, 1.0);
    Lanes sum = term;
    Lanes ended = _mm_setzero_pd();
    for (int n = 1; n <= 10; ++n) {
        const Lanes divisors =
            lanesOf(static_cast<double>((2 * n) * (2 * n + 1)), static_cast<double>((2 * n - 1) * (2 * n)));
        term = _mm_mul_pd(term, _mm_div_pd(minusZ, divisors));
        if (shrinking) {
            ended = _mm_or_pd(ended, negligibleLanes(term, sum));
            if (bothLanes(ended)) break;
        }
        sum = _mm_add_pd(sum, term);
    }
    sine = firstLane(sum);
    cosine = secondLane(sum);
}
#else
void kernelsTogether(double r, double& sine, double& cosine) {
    sine = sinKernel(r);
    cosine = cosKernel(r);
}
#endif

}  // namespace

double exp(double x) {
    if (isNaN(x)) return x;
    if (x > 709.78) return kInf;
    if (x < -745.2) return 0.0;
    const double k = wholePart(x * kInvLn2 + (x < 0.0 ? -0.5 : 0.5));
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    // |r| <= ln2 / 2: Taylor terms to r^20 reach the last place.
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 20; ++n) {
        term *= r / static_cast<double>(n);
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double log(double x) {
    if (isNaN(x) || x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (x == kInf) return kInf;
    int e = 0;
    double m = std::frexp(x, &e);  // exact: x = m * 2^e, 0.5 <= m < 1
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    // log(m) = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.1716.
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double power = s;
    double sum = s;
    for (int n = 3; n <= 41; n += 2) {
        power *= z;
        sum += power / static_cast<double>(n);
    }
    const double k = static_cast<double>(e);
    return k * kLn2Hi + (2.0 * sum + k * kLn2Lo);
}

double pow(double x, double y) {
    if (y == 0.0) return 1.0;
    if (isNaN(x) || isNaN(y)) return kNaN;
    // Small whole powers by repeated squaring: exact where the product fits a double.
    if (wholePart(y) == y && y <= 1024.0 && y >= -1024.0 && x != 0.0) {
        long long n = static_cast<long long>(y < 0.0 ? -y : y);
        double base = x;
        double result = 1.0;
        while (n > 0) {
            if (n & 1) result *= base;
            base *= base;
            n >>= 1;
        }
        return y < 0.0 ? 1.0 / result : result;
    }
    if (x > 0.0) return exp(y * log(x));
    const bool integer = wholePart(y) == y && y < 9.0e15 && y > -9.0e15;
    if (!integer) return x == 0.0 && y > 0.0 ? 0.0 : kNaN;
    if (x == 0.0) return y > 0.0 ? 0.0 : kInf;
    const double magnitude = exp(y * log(-x));
    const bool odd = static_cast<long long>(y) % 2 != 0;
    return odd ? -magnitude : magnitude;
}

double sin(double x) {
    if (isNaN(x) || x == kInf || x == -kInf) return kNaN;
    int q = 0;
    const double r = reduceQuarterTurns(x, q);
    switch (q) {
        case 0:
            return sinKernel(r);
        case 1:
            return cosKernel(r);
        case 2:
            return -sinKernel(r);
        default:
            return -cosKernel(r);
    }
}

double cos(double x) {
    if (isNaN(x) || x == kInf || x == -kInf) return kNaN;
    int q = 0;
    const double r = reduceQuarterTurns(x, q);
    switch (q) {
        case 0:
            return cosKernel(r);
        case 1:
            return -sinKernel(r);
        case 2:
            return -cosKernel(r);
        default:
            return sinKernel(r);
    }
}

void sinCos(double x, double& sine, double& cosine) {
    if (isNaN(x) || x == kInf || x == -kInf) {
        sine = cosine = kNaN;
        return;
    }
    int q = 0;
    const double r = reduceQuarterTurns(x, q);
    double s = 0.0;
    double c = 0.0;
    kernelsTogether(r, s, c);
    switch (q) {
        case 0:
            sine = s;
            cosine = c;
            break;
        case 1:
            sine = c;
            cosine = -s;
            break;
        case 2:
            sine = -s;
            cosine = -c;
            break;
        default:
            sine = -c;
            cosine = s;
            break;
    }
}

double atan(double x) {
    if (isNaN(x)) return x;
    if (x == kInf) return kPi / 2.0;
    if (x == -kInf) return -kPi / 2.0;
    const bool negative = x < 0.0;
    double a = negative ? -x : x;
    double offset = 0.0;
    if (a > 1.0) {
        a = 1.0 / a;
        offset = kPi / 2.0;
    }
    // Two halvings of the angle: atan(a) = 2 atan(a / (1 + sqrt(1 + a^2))), |a| <= tan(pi / 16).
    for (int i = 0; i < 2; ++i) a = a / (1.0 + std::sqrt(1.0 + a * a));
    const double z = a * a;
    double power = a;
    double sum = a;
    for (int n = 3; n <= 41; n += 2) {
        power *= -z;
        const double term = power / static_cast<double>(n);
        // z < 1 here: every later term is smaller still.
        if (negligible(term, sum)) break;
        sum += term;
    }
    double result = 4.0 * sum;
    if (offset != 0.0) result = offset - result;
    return negative ? -result : result;
}

double atan2(double y, double x) {
    if (isNaN(x) || isNaN(y)) return kNaN;
    if (x == 0.0 && y == 0.0) return 0.0;
    if (x == 0.0) return y > 0.0 ? kPi / 2.0 : -kPi / 2.0;
    const double a = atan(y / x);
    if (x > 0.0) return a;
    return y >= 0.0 ? a + kPi : a - kPi;
}

void atan2Pair(double y0, double x0, double y1, double x1, double& angle0, double& angle1) {
#if defined(__SSE2__)
    const Lanes quotients = _mm_div_pd(lanesOf(y0, y1), lanesOf(x0, x1));
    // Both finite (no x is 0 and nothing is NaN or infinite): atan2's own path, side by side.
    if (_mm_movemask_pd(_mm_cmple_pd(magnitudes(quotients), _mm_set1_pd(std::numeric_limits<double>::max()))) == 3) {
        const Lanes a = atanLanes(quotients);
        const double a0 = firstLane(a);
        const double a1 = secondLane(a);
        angle0 = x0 > 0.0 ? a0 : (y0 >= 0.0 ? a0 + kPi : a0 - kPi);
        angle1 = x1 > 0.0 ? a1 : (y1 >= 0.0 ? a1 + kPi : a1 - kPi);
        return;
    }
#endif
    angle0 = atan2(y0, x0);
    angle1 = atan2(y1, x1);
}

}  // namespace detmath
