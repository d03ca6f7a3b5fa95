/*
 * Computes resampling weights: a kernel maps a distance from the centre to a weight, and a Filter
 * record calls it with its parameter block. Kernels with parameters check the block's type by
 * dynamic_cast and answer 0 for a missing or foreign one, so their setter has to run first.
 * windowFilter packs two records into a block of its own, whose kernel multiplies the two. Setters
 * install a fresh block instead of editing the old one, so copies made earlier keep their values.
 */
#include "engine/image/Filter.h"

#include <cmath>

#include "engine/image/FilterManager.h"

namespace {

// The float the kernels take for pi.
constexpr float kPi = 3.1415927f;

/// Both filters of a windowed filter.
struct WindowedParameters : FilterParameters {
    Filter filter;
    Filter window;
};

// The window is read over -1..1, after x is divided by the filter's support. With sinc (support 4)
// and hanning, x = 2 asks the window at 0.5, where it gives 0.5; x = 4 asks it at 1, where it
// gives 0.
float windowedKernel(float x, const FilterParameters* parameters) {
    const auto* p = dynamic_cast<const WindowedParameters*>(parameters);
    if (p == nullptr) return 0.0f;
    // A filter without support has nothing to stretch the window over: its centre value applies.
    const float windowX = p->filter.support > 0.0f ? x / p->filter.support : 0.0f;
    return p->filter.evaluate(x) * p->window.evaluate(windowX);
}

String printWindowed(const FilterParameters* parameters) {
    const auto* p = dynamic_cast<const WindowedParameters*>(parameters);
    if (p == nullptr) return String();
    return p->filter.describeParameters() + p->window.describeParameters();
}

}  // namespace

// --- record ------------------------------------------------------------------------

void Filter::setParameters(float p1, float p2) {
    if (parameterSetter != nullptr) parameterSetter(p1, p2, *this);
}

String Filter::describeParameters() const {
    return parameterPrinter != nullptr ? parameterPrinter(parameters.get()) : String();
}

// Adds the terms (x*x/4)^k / (k!)^2, making each from the one before by multiplying by x*x/4 and
// dividing by k*k. For x = 2 the terms are 1, 1, 1/4, 1/36, 1/576 and 1/14400, about 2.27958 in
// all; the next one is below 0.00001 and ends the loop.
double besselI0(double x) {
    const double y = x * x / 4.0;
    const float factor = static_cast<float>(y);
    double sum = 1.0;
    double t = y;
    // The finite test ends the series for arguments whose value overflows.
    for (int k = 2; t > 0.00001 && std::isfinite(t); ++k) {
        sum += t;
        t *= static_cast<double>(factor / static_cast<float>(k * k));
    }
    return std::isinf(t) ? t : sum;
}

std::optional<Filter> windowFilter(const Filter& filter, const String& windowName) {
    if (windowName == "box") return filter;
    const Filter* window = Filter::find(windowName);
    if (window == nullptr) return std::nullopt;
    auto parameters = std::make_shared<WindowedParameters>();
    // Both records are copied, so the result does not point into the registry and can outlive
    // FilterManager::destroy().
    parameters->filter = filter;
    parameters->window = *window;
    Filter windowed;
    windowed.name = filter.name + " * " + window->name;
    windowed.support = 1.0f;
    windowed.scale = 1.0f;
    windowed.kernel = windowedKernel;
    windowed.parameterPrinter = printWindowed;
    windowed.parameters = std::move(parameters);
    return windowed;
}

// --- kernels -----------------------------------------------------------------------

namespace filterkernels {

float box(float x, const FilterParameters*) { return x >= -0.5f && x < 0.5f ? 1.0f : 0.0f; }

float triangle(float x, const FilterParameters*) {
    if (x >= -1.0f && x < 0.0f) return 1.0f + x;
    if (x >= 0.0f && x < 1.0f) return 1.0f - x;
    return 0.0f;
}

float quadratic(float x, const FilterParameters*) {
    const double d = x;
    if (x >= -1.5f && x < -0.5f) return static_cast<float>(0.5 * (d + 1.5) * (d + 1.5));
    if (x >= -0.5f && x < 0.5f) return static_cast<float>(0.75 - d * d);
    if (x >= 0.5f && x < 1.5f) return static_cast<float>(0.5 * (d - 1.5) * (d - 1.5));
    return 0.0f;
}

// Neighbouring pieces agree where they meet: at x = 1 both give 1/6. The centre gives 2/3, so the
// weights at -1, 0 and 1 add up to 1.
float cubic(float x, const FilterParameters*) {
    const double d = x;
    if (x >= -2.0f && x < -1.0f) return static_cast<float>((d + 2.0) * (d + 2.0) * (d + 2.0) / 6.0);
    if (x >= -1.0f && x < 0.0f) return static_cast<float>((4.0 + d * d * (-6.0 - 3.0 * d)) / 6.0);
    if (x >= 0.0f && x < 1.0f) return static_cast<float>((4.0 + d * d * (-6.0 + 3.0 * d)) / 6.0);
    if (x >= 1.0f && x < 2.0f) return static_cast<float>((2.0 - d) * (2.0 - d) * (2.0 - d) / 6.0);
    return 0.0f;
}

// Gives 1 at 0 and 0 at the other whole numbers, so a sample that falls on a source pixel keeps
// its value. Between 1 and 2 it dips below 0, to -0.0625 at 1.5.
float catrom(float x, const FilterParameters*) {
    const double d = x;
    if (x >= -2.0f && x < -1.0f) return static_cast<float>(0.5 * (4.0 + d * (8.0 + d * (5.0 + d))));
    if (x >= -1.0f && x < 0.0f) return static_cast<float>(0.5 * (2.0 + d * d * (-5.0 - 3.0 * d)));
    if (x >= 0.0f && x < 1.0f) return static_cast<float>(0.5 * (2.0 + d * d * (-5.0 + 3.0 * d)));
    if (x >= 1.0f && x < 2.0f) return static_cast<float>(0.5 * (4.0 + d * (-8.0 + d * (5.0 - d))));
    return 0.0f;
}

float mitchell(float x, const FilterParameters* parameters) {
    const auto* p = dynamic_cast<const MitchellParameters*>(parameters);
    if (p == nullptr) return 0.0f;
    const double d = x;
    // The tests run upwards and name only the upper end of each piece, so their order matters.
    // Negative x takes the same coefficients with the signs of the odd powers turned.
    if (x < -2.0f) return 0.0f;
    if (x < -1.0f) return static_cast<float>(p->q0 - d * (p->q1 - d * (p->q2 - d * p->q3)));
    if (x < 0.0f) return static_cast<float>(p->p0 + d * d * (p->p2 - d * p->p3));
    if (x < 1.0f) return static_cast<float>(p->p0 + d * d * (p->p2 + d * p->p3));
    if (x < 2.0f) return static_cast<float>(p->q0 + d * (p->q1 + d * (p->q2 + d * p->q3)));
    return 0.0f;
}

float gaussian(float x, const FilterParameters*) {
    const double d = x;
    return static_cast<float>(std::exp(-2.0 * d * d) * std::sqrt(2.0 / static_cast<double>(kPi)));
}

float sinc(float x, const FilterParameters*) {
    if (std::fabs(x) <= 0.00001f) return 1.0f;
    const float px = kPi * x;
    return static_cast<float>(std::sin(static_cast<double>(px)) / static_cast<double>(px));
}

float bessel(float x, const FilterParameters*) {
    // The quotient is 0/0 at the centre. J1(z) is close to z/2 near 0, so J1(pi * x) / (2 * x)
    // tends to pi/4.
    if (std::fabs(x) <= 0.00001f) return kPi / 4.0f;
    return static_cast<float>(::j1(static_cast<double>(kPi * x)) / (2.0 * static_cast<double>(x)));
}

// The cosine windows repeat outside -1..1; beyond their support they are 0,
// as "triangle" is, or the resampler's taps there would move the picture.
namespace {
// A negated "less than" makes NaN count as outside. Exactly -1 and 1 do too, where hamming's
// formula would still give 0.08.
bool outsideUnitSupport(float x) { return !(std::fabs(x) < 1.0f); }
}  // namespace

float hanning(float x, const FilterParameters*) {
    if (outsideUnitSupport(x)) return 0.0f;
    return static_cast<float>(0.5 + 0.5 * std::cos(static_cast<double>(kPi * x)));
}

float hamming(float x, const FilterParameters*) {
    if (outsideUnitSupport(x)) return 0.0f;
    return static_cast<float>(0.54 + 0.46 * std::cos(static_cast<double>(kPi * x)));
}

float blackman(float x, const FilterParameters*) {
    if (outsideUnitSupport(x)) return 0.0f;
    const double px = static_cast<double>(kPi * x);
    return static_cast<float>(0.42 + 0.5 * std::cos(px) + 0.08 * std::cos(2.0 * px));
}

float kaiser(float x, const FilterParameters* parameters) {
    const auto* p = dynamic_cast<const KaiserParameters*>(parameters);
    if (p == nullptr) return 0.0f;
    // Outside -1..1 the square root has no value: the kernel is 0 beyond its support.
    const double d = x;
    if (!(d * d <= 1.0)) return 0.0f;
    return static_cast<float>(besselI0(p->a * std::sqrt(1.0 - d * d)) * p->i0a);
}

// With B = C = 1/3, p0 is 8/9, the weight at the centre, and both pieces give 1/18 at x = 1, so
// the weights at -1, 0 and 1 add up to 1.
void setMitchell(float b, float c, Filter& filter) {
    const double bd = b;
    const double cd = c;
    auto p = std::make_shared<MitchellParameters>();
    p->p0 = (6.0 - 2.0 * bd) / 6.0;
    p->p2 = (-18.0 + 12.0 * bd + 6.0 * cd) / 6.0;
    p->p3 = (12.0 - 9.0 * bd - 6.0 * cd) / 6.0;
    p->q0 = (8.0 * bd + 24.0 * cd) / 6.0;
    p->q1 = (-12.0 * bd - 48.0 * cd) / 6.0;
    p->q2 = (6.0 * bd + 30.0 * cd) / 6.0;
    p->q3 = (-bd - 6.0 * cd) / 6.0;
    filter.parameters = std::move(p);
}

void setKaiser(float a, float, Filter& filter) {
    auto p = std::make_shared<KaiserParameters>();
    p->a = a;
    // Scales the kernel to 1 at its centre; kept as a reciprocal so that each sample runs the
    // series once, not twice.
    p->i0a = 1.0 / besselI0(a);
    filter.parameters = std::move(p);
}

String printMitchell(const FilterParameters* parameters) {
    const auto* p = dynamic_cast<const MitchellParameters*>(parameters);
    if (p == nullptr) return String();
    String text;
    text.format("mitchell: p0=%g p2=%g p3=%g q0=%g q1=%g q2=%g q3=%g", p->p0, p->p2, p->p3, p->q0, p->q1, p->q2, p->q3);
    return text;
}

String printKaiser(const FilterParameters* parameters) {
    const auto* p = dynamic_cast<const KaiserParameters*>(parameters);
    if (p == nullptr) return String();
    String text;
    text.format("kaiser: a=%g i0a=%g", p->a, p->i0a);
    return text;
}

}  // namespace filterkernels
