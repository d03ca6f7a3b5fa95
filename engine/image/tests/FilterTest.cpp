/*
 * Checks resampling filters from three sides: the registry that holds them by name, the kernel
 * functions behind them, and the windowing that multiplies one filter by another. The registry is
 * global state, so the fixture rebuilds it around each test that looks a filter up, while tests
 * that call kernels directly run without it. Lookups hand out pointers into the registry itself; a
 * copied Filter can be changed without altering the registered record. Expected kernel values are
 * worked out from the formulas, with extra samples at the support edges, where a kernel must drop
 * to zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/image/Filter.h"
#include "engine/image/FilterManager.h"
#include "tests/support/WarningCapture.h"

using testsupport::WarningCapture;

namespace {

class FilterRegistryTest : public ::testing::Test {
protected:
    // Resetting before creating clears whatever an earlier test left in the global registry. A
    // failed ASSERT here makes gtest skip the test body, so no test runs on a half-built
    // catalogue.
    void SetUp() override {
        FilterManager::resetForTests();
        ASSERT_TRUE(FilterManager::create());
    }
    void TearDown() override { FilterManager::resetForTests(); }

    // Looks a filter up and records a failure if it is absent. The static empty filter then stands
    // in, so the caller gets a valid reference and the test can go on to report its other checks.
    // The reference otherwise points into the registry and ends with it.
    static const Filter& named(const char* name) {
        const Filter* f = Filter::find(String(name));
        EXPECT_NE(f, nullptr) << name;
        static const Filter none;
        return f != nullptr ? *f : none;
    }
};

// --- catalogue -------------------------------------------------------------------------

TEST_F(FilterRegistryTest, registersTheFourteenFiltersInOrderWithTheirMetrics) {
    struct Expected {
        const char* name;
        float support;
        int alwaysWindowed, interpolating, bounded;
        bool hasParameters;
    };
    // The row order is part of the check, because the loop pairs entry i of the registry with row
    // i. Other tests depend on it too: "triangle" is expected at index 2.
    const Expected table[] = {
        {"point", 0.0f, 0, 1, 1, false},     {"box", 0.5f, 0, 1, 1, false},       {"triangle", 1.0f, 0, 1, 1, false},
        {"quadratic", 1.5f, 0, 0, 1, false}, {"cubic", 2.0f, 0, 0, 1, false},     {"catrom", 2.0f, 0, 1, 0, false},
        {"mitchell", 2.0f, 0, 0, 0, true},   {"gaussian", 1.25f, 0, 0, 1, false}, {"sinc", 4.0f, 1, 1, 0, false},
        {"bessel", 3.2383f, 1, 0, 0, false}, {"hanning", 1.0f, 0, 1, 1, false},   {"hamming", 1.0f, 0, 1, 1, false},
        {"blackman", 1.0f, 0, 1, 1, false},  {"kaiser", 1.0f, 0, 1, 1, true},
    };
    const std::deque<Filter>& filters = FilterManager::filters();
    // This must be fatal, since the loop below uses the registry's size to index the table.
    ASSERT_EQ(filters.size(), std::size(table));
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const Filter& f = filters[i];
        const Expected& e = table[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.support, e.support);
        EXPECT_EQ(f.scale, 1.0f);
        EXPECT_EQ(f.alwaysWindowed, e.alwaysWindowed);
        EXPECT_EQ(f.interpolating, e.interpolating);
        EXPECT_EQ(f.bounded, e.bounded);
        EXPECT_NE(f.kernel, nullptr);
        // Block, setter and printer come together or not at all; only "mitchell" and "kaiser" have
        // them.
        EXPECT_EQ(f.parameters != nullptr, e.hasParameters);
        EXPECT_EQ(f.parameterSetter != nullptr, e.hasParameters);
        EXPECT_EQ(f.parameterPrinter != nullptr, e.hasParameters);
    }
    EXPECT_EQ(filters[0].kernel, filters[1].kernel);  // "point" is the box kernel with no support
}

TEST_F(FilterRegistryTest, findComparesNamesAsStringsDo) {
    EXPECT_EQ(Filter::find(String("triangle")), &FilterManager::filters()[2]);
    EXPECT_EQ(Filter::find(String("Triangle")), nullptr);
    EXPECT_EQ(Filter::find(String("lanczos")), nullptr);
    EXPECT_EQ(Filter::find(String()), nullptr);
    // Lowering this static counter makes string comparison ignore case, so "Triangle" now finds
    // "triangle". The fixture does not restore it, so the increment below must run; EXPECT rather
    // than ASSERT in between guarantees that it does.
    --String::caseSensitivity;
    EXPECT_EQ(Filter::find(String("Triangle")), &FilterManager::filters()[2]);
    ++String::caseSensitivity;
}

TEST_F(FilterRegistryTest, aDuplicateNameIsRefusedWithAWarning) {
    // This is a copy, so the support of 9 can reach the registry only through insert. The refused
    // insert must leave the registered box at 0.5.
    Filter extra = named("box");
    extra.support = 9.0f;
    WarningCapture warnings;
    EXPECT_FALSE(Filter::insert(extra));
    ASSERT_EQ(warnings.count(), 1u);
    // rfind with position 0 tests for a prefix. The number after the parenthesis is left
    // unchecked.
    EXPECT_EQ(warnings.lines()[0].rfind("image/FilterManager(", 0), 0u);
    EXPECT_TRUE(warnings.contains("): warning: Filter::insert - there's already a filter called box\n"));
    EXPECT_EQ(named("box").support, 0.5f);

    extra.name = "wide box";
    EXPECT_TRUE(Filter::insert(extra));
    EXPECT_EQ(FilterManager::count(), 15u);
    EXPECT_EQ(Filter::find(String("wide box"))->support, 9.0f);
}

// A second registration meets 14 names that are already taken, so it gives 14 warnings and no new
// entries. The unchanged address shows that pointers from earlier lookups survive refused inserts.
TEST_F(FilterRegistryTest, registeringTwiceKeepsTheFirstSetAndWarnsPerFilter) {
    const Filter* mitchell = Filter::find(String("mitchell"));
    WarningCapture warnings;
    FilterManager::registerFilters();
    EXPECT_EQ(warnings.count(), 14u);
    EXPECT_EQ(FilterManager::count(), 14u);
    EXPECT_EQ(Filter::find(String("mitchell")), mitchell);
}

TEST_F(FilterRegistryTest, destroyEmptiesTheRegistry) {
    FilterManager::destroy();
    EXPECT_FALSE(FilterManager::isCreated());
    EXPECT_EQ(FilterManager::count(), 0u);
    EXPECT_EQ(Filter::find(String("box")), nullptr);
    EXPECT_TRUE(FilterManager::describe().empty());
}

// With B = C = 1/3 the inner coefficients are p0 = (6 - 2B) / 6 = 0.8889, p2 = (-18 + 12B + 6C) /
// 6 = -2 and p3 = (12 - 9B - 6C) / 6 = 1.1667. The two pieces meet at x = 1: p0 + p2 + p3 and q0 +
// q1 + q2 + q3 both give 0.0556.
TEST_F(FilterRegistryTest, mitchellParametersComeFromBAndCOfOneThird) {
    const auto* p = dynamic_cast<const MitchellParameters*>(named("mitchell").parameters.get());
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->p0, 0.8888889, 1e-6);
    EXPECT_NEAR(p->p2, -2.0, 1e-6);
    EXPECT_NEAR(p->p3, 1.1666667, 1e-6);
    EXPECT_NEAR(p->q0, 1.7777778, 1e-6);
    EXPECT_NEAR(p->q1, -3.3333333, 1e-6);
    EXPECT_NEAR(p->q2, 2.0, 1e-6);
    EXPECT_NEAR(p->q3, -0.3888889, 1e-6);
}

// Copying a Filter shares its parameter block, so setParameters has to install a new block instead
// of writing into the shared one. Kaiser takes only the first value; the 123 shows up nowhere in
// the description. At x = 1 the Bessel argument is 0, which leaves 1 / I0(2), about 0.4387.
TEST_F(FilterRegistryTest, settingParametersAgainReplacesTheBlock) {
    Filter copy = named("kaiser");
    const FilterParameters* registered = copy.parameters.get();
    copy.setParameters(2.0f, 123.0f);
    EXPECT_NE(copy.parameters.get(), registered);
    EXPECT_EQ(named("kaiser").parameters.get(), registered);  // the registry's record is untouched
    EXPECT_NEAR(copy.evaluate(1.0f), 1.0 / besselI0(2.0), 1e-6);
    EXPECT_EQ(copy.describeParameters(), formatString("kaiser: a=%g i0a=%g", 2.0, 1.0 / besselI0(2.0)));
}

TEST_F(FilterRegistryTest, theCatalogueListsEveryFilterAndItsParameters) {
    const String text = FilterManager::describe();
    const std::string s(text.c_str());
    // Names are padded to eleven columns and supports printed with two decimals, so 3.2383 for
    // "bessel" appears as 3.24. Parameters follow on an indented line of their own.
    EXPECT_EQ(s.rfind("point      0.00\nbox        0.50\ntriangle   1.00\n", 0), 0u) << s;
    EXPECT_NE(s.find("\nsinc       4.00(always windowed)\n"), std::string::npos);
    EXPECT_NE(s.find("\nbessel     3.24(always windowed)\n"), std::string::npos);
    EXPECT_NE(s.find("\nmitchell   2.00\n    mitchell: p0=0.888889 p2=-2 p3=1.16667 q0=1.77778 q1=-3.33333 q2=2 "
                     "q3=-0.388889\ngaussian   1.25\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("\nkaiser     1.00\n    kaiser: a=6.5 i0a=0.0094"), std::string::npos) << s;
    EXPECT_EQ(s.back(), '\n');
}

// --- kernels -----------------------------------------------------------------------------

TEST_F(FilterRegistryTest, kernelValuesMatchTheirFormulas) {
    struct Case {
        const char* filter;
        float x;
        double expected;
    };
    // The box includes -0.5 but not 0.5, so neighbouring boxes never both claim an edge sample.
    // "cubic" at -1.5 is (2 - 1.5)^3 / 6 = 0.125 / 6. "hamming" at 1 must be 0 although 0.54 +
    // 0.46 * cos(pi) is 0.08: the support cuts it off. The tiny "sinc" argument covers the
    // neighbourhood of 0, where the quotient has to approach 1.
    const Case table[] = {
        {"point", 0.0f, 1.0},          {"box", -0.5f, 1.0},
        {"box", 0.49f, 1.0},           {"box", 0.5f, 0.0},
        {"triangle", -0.25f, 0.75},    {"triangle", 0.75f, 0.25},
        {"triangle", 1.0f, 0.0},       {"triangle", -1.0f, 0.0},
        {"quadratic", 0.0f, 0.75},     {"quadratic", 1.0f, 0.125},
        {"quadratic", -1.0f, 0.125},   {"quadratic", 1.5f, 0.0},
        {"cubic", 0.0f, 4.0 / 6.0},    {"cubic", 1.0f, 1.0 / 6.0},
        {"cubic", -1.0f, 1.0 / 6.0},   {"cubic", -1.5f, 0.125 / 6},
        {"cubic", 2.0f, 0.0},          {"catrom", 0.0f, 1.0},
        {"catrom", 1.0f, 0.0},         {"catrom", 0.5f, 0.5625},
        {"catrom", 1.5f, -0.0625},     {"catrom", -1.5f, -0.0625},
        {"catrom", -2.0f, 0.0},        {"mitchell", 0.0f, 0.8888889},
        {"mitchell", 1.0f, 0.0555556}, {"mitchell", -1.0f, 0.0555556},
        {"mitchell", -2.5f, 0.0},      {"mitchell", 2.0f, 0.0},
        {"gaussian", 0.0f, 0.7978846}, {"gaussian", 0.5f, 0.4839414},
        {"sinc", 0.0f, 1.0},           {"sinc", 0.000005f, 1.0},
        {"sinc", 0.5f, 0.6366198},     {"sinc", 1.0f, 0.0},
        {"bessel", 0.0f, 0.7853982},   {"bessel", 0.5f, 0.5668241},
        {"bessel", 1.0f, 0.1423077},   {"hanning", 0.0f, 1.0},
        {"hanning", 0.5f, 0.5},        {"hanning", 1.0f, 0.0},
        {"hamming", 0.0f, 1.0},        {"hamming", 0.5f, 0.54},
        {"hamming", 0.75f, 0.2147309}, {"hamming", 1.0f, 0.0},
        {"blackman", 0.0f, 1.0},       {"blackman", 0.5f, 0.34},
        {"blackman", 1.0f, 0.0},       {"kaiser", 0.0f, 1.0},
        {"kaiser", 1.0f, 0.0094080},   {"kaiser", -1.0f, 0.0094080},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(::testing::Message() << c.filter << " at " << c.x);
        EXPECT_NEAR(named(c.filter).evaluate(c.x), c.expected, 2e-6);
    }
}

// Beyond 1 the root of 1 - x * x has a negative argument, for example -0.5625 at x = 1.25, and
// would give NaN. NaN compares unequal to everything, so a NaN result would fail the comparison
// with 0.
TEST_F(FilterRegistryTest, kaiserIsZeroOutsideItsSupportInsteadOfNaN) {
    const Filter& kaiser = named("kaiser");
    for (float x : {1.25f, -1.5f, 3.0f, INFINITY, NAN}) EXPECT_EQ(kaiser.evaluate(x), 0.0f) << x;
}

TEST_F(FilterRegistryTest, cosineWindowsAreZeroFromTheirSupportOn) {
    // Beyond +-1 the cosines repeat; sampled there they would move the picture.
    for (const char* name : {"hanning", "hamming", "blackman"}) {
        const Filter& f = named(name);
        for (float x : {1.0f, -1.0f, 1.25f, -1.5f, 1.75f, 2.0f, -2.0f, 3.0f, INFINITY, -INFINITY})
            EXPECT_EQ(f.evaluate(x), 0.0f) << name << " at " << x;
        // Just inside the edge the window must still be positive, which catches a cut placed too
        // early. Hanning is only about 0.00025 here.
        EXPECT_GT(f.evaluate(0.99f), 0.0f) << name;
    }
}

TEST(FilterKernelTest, kernelsWithoutTheirParameterBlockAnswerZero) {
    EXPECT_EQ(filterkernels::mitchell(0.0f, nullptr), 0.0f);
    EXPECT_EQ(filterkernels::kaiser(0.0f, nullptr), 0.0f);
    // A block of another parameter type has to be treated like a missing one, not read as if it
    // held Mitchell coefficients.
    KaiserParameters wrongKind;
    EXPECT_EQ(filterkernels::mitchell(0.0f, &wrongKind), 0.0f);
    EXPECT_EQ(Filter().evaluate(0.0f), 0.0f);
    EXPECT_TRUE(Filter().describeParameters().empty());
}

// The series adds ((x / 2)^k / k!)^2, so I0(1) = 1 + 0.25 + 0.015625 + ... = 1.26607. For NaN only
// the leading 1 remains. For 1e6 the true value exceeds the range of double, so the sum must reach
// infinity and stop there.
TEST(FilterKernelTest, besselI0FollowsItsSeries) {
    EXPECT_EQ(besselI0(0.0), 1.0);
    EXPECT_NEAR(besselI0(1.0), 1.2660659, 1e-5);
    EXPECT_NEAR(besselI0(6.5), 106.29285, 1e-3);
    EXPECT_EQ(besselI0(NAN), 1.0);
    EXPECT_TRUE(std::isinf(besselI0(INFINITY)));  // ends instead of looping
    EXPECT_TRUE(std::isinf(besselI0(1e6)));
}

// --- windows -----------------------------------------------------------------------------

TEST_F(FilterRegistryTest, aWindowedFilterMultipliesByTheWindowOverTheSupport) {
    const Filter& sinc = named("sinc");
    const std::optional<Filter> windowed = windowFilter(sinc, String("hanning"));
    ASSERT_TRUE(windowed.has_value());
    EXPECT_EQ(windowed->name, "sinc * hanning");
    EXPECT_EQ(windowed->support, 1.0f);
    EXPECT_EQ(windowed->scale, 1.0f);
    EXPECT_EQ(windowed->alwaysWindowed, 0);
    EXPECT_EQ(windowed->parameterSetter, nullptr);
    // The window is stretched over the sinc's support of 4. At x = 1.5 that gives sinc(1.5) *
    // hanning(0.375) = -0.2122 * 0.6913, about -0.147. The result's own support of 1 plays no part
    // in this scaling.
    for (float x : {0.0f, 0.5f, 1.5f, -3.0f}) {
        EXPECT_FLOAT_EQ(windowed->evaluate(x), sinc.evaluate(x) * named("hanning").evaluate(x / 4.0f)) << x;
    }
    EXPECT_TRUE(windowed->describeParameters().empty());

    const std::optional<Filter> mitchellKaiser = windowFilter(named("mitchell"), String("kaiser"));
    ASSERT_TRUE(mitchellKaiser.has_value());
    // The description joins both parts, filter first and window second.
    EXPECT_EQ(mitchellKaiser->describeParameters(),
              named("mitchell").describeParameters() + named("kaiser").describeParameters());
}

TEST_F(FilterRegistryTest, theBoxWindowLeavesTheFilterAndAnUnknownWindowGivesNothing) {
    const std::optional<Filter> same = windowFilter(named("catrom"), String("box"));
    ASSERT_TRUE(same.has_value());
    // A plain box adds nothing to the name or support; the result is not called "catrom * box".
    EXPECT_EQ(same->name, "catrom");
    EXPECT_EQ(same->support, 2.0f);
    EXPECT_FALSE(windowFilter(named("catrom"), String("nowhere")).has_value());
    // A filter without support windows by the window's centre value.
    const std::optional<Filter> point = windowFilter(named("point"), String("hamming"));
    ASSERT_TRUE(point.has_value());
    // Dividing 0.25 by a support of 0 would give infinity, where hamming is 0. The centre value
    // gives 1 * hamming(0) = 1 instead.
    EXPECT_FLOAT_EQ(point->evaluate(0.25f), 1.0f);
}

}  // namespace
