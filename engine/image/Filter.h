#pragma once
// Reconstruction kernels for image resampling: a Filter record names a kernel
// function with its support, and the filter registry (FilterManager.h) keeps
// the named filters the resampler looks up.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/string/String.h"

/// The parameters of a kernel that has some; each kernel knows its own kind.
struct FilterParameters {
    virtual ~FilterParameters() = default;
};

/// Mitchell-Netravali cubic, from its B and C.
struct MitchellParameters : FilterParameters {
    double p0 = 0, p2 = 0, p3 = 0, q0 = 0, q1 = 0, q2 = 0, q3 = 0;
};

/// Kaiser window: a and 1 / I0(a).
struct KaiserParameters : FilterParameters {
    double a = 0, i0a = 0;
};

struct Filter;

using FilterKernel = float (*)(float x, const FilterParameters* parameters);
/// Makes the filter's parameter block from two values, replacing an earlier one.
using FilterParameterSetter = void (*)(float p1, float p2, Filter& filter);
using FilterParameterPrinter = String (*)(const FilterParameters* parameters);

/// A kernel with its metrics. Copies share the parameter block, which goes
/// away with the last record holding it.
struct Filter {
    String name;
    /// Radius in source pixels; the kernel is meant to be 0 beyond it.
    float support = 0.0f;
    /// Multiplied by the caller's blur factor when the kernel is applied.
    float scale = 1.0f;
    std::uint8_t alwaysWindowed = 0;
    std::uint8_t interpolating = 0;
    std::uint8_t bounded = 0;
    FilterKernel kernel = nullptr;
    FilterParameterSetter parameterSetter = nullptr;
    FilterParameterPrinter parameterPrinter = nullptr;
    std::shared_ptr<const FilterParameters> parameters;

    /// The kernel at x with this filter's parameters; 0 without a kernel.
    float evaluate(float x) const { return kernel != nullptr ? kernel(x, parameters.get()) : 0.0f; }
    /// Runs the parameter setter when the filter has one.
    void setParameters(float p1, float p2);
    /// The printer's text, empty without a printer.
    String describeParameters() const;

    /// Appends a copy to the registry; false, with a warning, when the name is taken.
    static bool insert(const Filter& filter);
    /// The first registered filter of that name (case as String comparison
    /// says), or null. The record stays valid until the registry is destroyed.
    static const Filter* find(const String& name);
};

/// The modified Bessel function of the first kind of order 0, by its series.
double besselI0(double x);

/// The filter tapered by the registered filter named window over its support:
/// the filter unchanged for "box", nothing when no such window exists.
std::optional<Filter> windowFilter(const Filter& filter, const String& windowName);

namespace filterkernels {
// The kernels of the registered filters, for the registry and for tests.
float box(float x, const FilterParameters*);
float triangle(float x, const FilterParameters*);
float quadratic(float x, const FilterParameters*);
float cubic(float x, const FilterParameters*);
float catrom(float x, const FilterParameters*);
float mitchell(float x, const FilterParameters* parameters);
float gaussian(float x, const FilterParameters*);
float sinc(float x, const FilterParameters*);
float bessel(float x, const FilterParameters*);
float hanning(float x, const FilterParameters*);
float hamming(float x, const FilterParameters*);
float blackman(float x, const FilterParameters*);
float kaiser(float x, const FilterParameters* parameters);

void setMitchell(float b, float c, Filter& filter);
void setKaiser(float a, float unused, Filter& filter);
String printMitchell(const FilterParameters* parameters);
String printKaiser(const FilterParameters* parameters);
}  // namespace filterkernels
