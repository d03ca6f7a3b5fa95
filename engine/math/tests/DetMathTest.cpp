#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/math/DetMath.h"

namespace {

// The library functions are the reference for accuracy only; the game never calls them.
void expectClose(double got, double want, const char* what, double x) {
    const double tolerance = 4e-15 * std::max(1.0, std::fabs(want));
    EXPECT_NEAR(got, want, tolerance) << what << " " << x;
}

TEST(DetMathTest, agreesWithTheLibraryToTheLastPlaces) {
    const double inputs[] = {-700.0, -50.5, -3.0, -1.0,    -0.5, -1e-9, 0.0,  1e-12, 0.25,   0.5, 0.9999,
                             1.0,    1.5,   2.0,  3.14159, 6.0,  10.0,  33.3, 100.0, 1234.5, 1e5};
    for (const double x : inputs) {
        if (std::fabs(x) < 700.0) expectClose(detmath::exp(x), std::exp(x), "exp", x);
        expectClose(detmath::sin(x), std::sin(x), "sin", x);
        expectClose(detmath::cos(x), std::cos(x), "cos", x);
        expectClose(detmath::atan(x), std::atan(x), "atan", x);
        if (x > 0.0) {
            expectClose(detmath::log(x), std::log(x), "log", x);
            expectClose(detmath::pow(x, 1.25), std::pow(x, 1.25), "pow", x);
        }
        expectClose(detmath::atan2(x, -2.0), std::atan2(x, -2.0), "atan2 left", x);
        expectClose(detmath::atan2(-x, 3.0), std::atan2(-x, 3.0), "atan2 right", x);
    }
    expectClose(detmath::log(1e-300), std::log(1e-300), "log", 1e-300);
    expectClose(detmath::log(1e300), std::log(1e300), "log", 1e300);
    expectClose(detmath::pow(1.25, 36.0), std::pow(1.25, 36.0), "pow", 36.0);
    expectClose(detmath::pow(0.3, -7.5), std::pow(0.3, -7.5), "pow", -7.5);
    EXPECT_EQ(detmath::pow(3.0, 20.0), 3486784401.0);
}

TEST(DetMathTest, edgesAreDefined) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(detmath::log(-1.0)));
    EXPECT_EQ(detmath::log(0.0), -inf);
    EXPECT_EQ(detmath::log(1.0), 0.0);
    EXPECT_EQ(detmath::exp(0.0), 1.0);
    EXPECT_EQ(detmath::exp(1000.0), inf);
    EXPECT_EQ(detmath::exp(-1000.0), 0.0);
    EXPECT_EQ(detmath::pow(-2.0, 3.0), -8.0);
    EXPECT_NEAR(detmath::pow(-2.0, 2.0), 4.0, 1e-15);
    EXPECT_TRUE(std::isnan(detmath::pow(-2.0, 0.5)));
    EXPECT_EQ(detmath::pow(0.0, 2.0), 0.0);
    EXPECT_EQ(detmath::pow(0.0, -1.0), inf);
    EXPECT_EQ(detmath::pow(5.0, 0.0), 1.0);
    EXPECT_EQ(detmath::atan2(0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(detmath::atan2(1.0, 0.0), detmath::kPi / 2.0);
    EXPECT_DOUBLE_EQ(detmath::atan2(0.0, -1.0), detmath::kPi);
    EXPECT_DOUBLE_EQ(detmath::atan(inf), detmath::kPi / 2.0);
    EXPECT_TRUE(std::isnan(detmath::sin(inf)));
    EXPECT_TRUE(std::isnan(detmath::cos(std::nan(""))));
}

}  // namespace
