#pragma once
// Transcendental functions of our own for everything that feeds game state:
// built from +, -, *, / and sqrt (all exactly rounded) and exact scaling by
// powers of two, so a lockstep game gets the same bits on every machine and
// from every build, whatever the C library does. Accurate to a few units in
// the last place of a double.

namespace detmath {

double exp(double x);
/// The natural logarithm; NaN below 0, -infinity at 0.
double log(double x);
/// x^y for x > 0, and for x <= 0 with an integer y; NaN otherwise.
double pow(double x, double y);
double sin(double x);
double cos(double x);
double atan(double x);
/// The angle of (x, y) in -pi..pi; 0 for (0, 0).
double atan2(double y, double x);

/// Two atan2 answers at once, each bit for bit what atan2 gives: the two run the
/// same operations side by side, which costs little more than one.
void atan2Pair(double y0, double x0, double y1, double x1, double& angle0, double& angle1);
/// sin and cos of one angle, bit for bit what sin and cos give, reducing it once.
void sinCos(double x, double& sine, double& cosine);

/// The float forms round the double answer once, so they agree everywhere too.
inline float sinf(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cosf(float x) { return static_cast<float>(cos(static_cast<double>(x))); }
inline float atan2f(float y, float x) {
    return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}

inline constexpr double kPi = 3.14159265358979323846;

}  // namespace detmath
