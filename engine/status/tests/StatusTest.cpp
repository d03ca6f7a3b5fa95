/*
 * Checks the step counter in Status and the path a report takes to a display. An advance moves the
 * position by step size times count and calls setProgress, which divides by the total and hands
 * the result to the virtual setFraction. The recorder catches reports at that last call. The
 * fractions used are exact in binary, so comparing floats for equality holds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/status/Status.h"

namespace {

// Overrides only setFraction, as a progress bar does, so every report arrives as a fraction.
class FractionRecorder : public Status {
public:
    void setFraction(float fraction) override { fractions.push_back(fraction); }
    std::vector<float> fractions;
};

TEST(StatusTest, startsAtZero) {
    Status status;
    EXPECT_EQ(status.stepSize(), 0);
    EXPECT_EQ(status.position(), 0);
    EXPECT_EQ(status.total(), 0);
}

TEST(StatusTest, stepsOfOneReportQuarters) {
    FractionRecorder status;
    status.beginSteps(4);
    for (int i = 0; i < 3; ++i) status.advance(1);
    EXPECT_EQ(status.fractions, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(status.position(), 3);
}

TEST(StatusTest, stepSizeMultipliesTheAdvance) {
    FractionRecorder status;
    status.beginSteps(1000);
    status.setStepSize(250);
    status.advance(2);
    EXPECT_EQ(status.fractions, (std::vector<float>{0.5f}));
    EXPECT_EQ(status.position(), 500);
}

TEST(StatusTest, beginStepsRestartsTheCounter) {
    FractionRecorder status;
    status.beginSteps(10);
    status.setStepSize(5);
    status.advance(1);
    // The restart must drop the step size of 5 as well as the position: two steps of 1 out of 8
    // then give 0.25.
    status.beginSteps(8);
    EXPECT_EQ(status.stepSize(), 1);
    EXPECT_EQ(status.position(), 0);
    status.advance(2);
    EXPECT_EQ(status.fractions.back(), 0.25f);
}

TEST(StatusTest, progressOnItsOwnScaleArrivesAsAFraction) {
    FractionRecorder status;
    status.setProgress(250, 1000);
    status.setProgress(1000, 1000);
    EXPECT_EQ(status.fractions, (std::vector<float>{0.25f, 1.0f}));
}

TEST(StatusTest, totalOfZeroReportsNoProgress) {
    FractionRecorder status;
    status.setProgress(5, 0);
    // The step size is still 0 too, so the position stays at 0 and setProgress takes its
    // zero-total branch.
    status.advance(1);  // never begun: total 0
    EXPECT_EQ(status.fractions, (std::vector<float>{0.0f, 0.0f}));
}

TEST(StatusTest, baseNeverCancelsAndIgnoresDisplayCalls) {
    Status status;
    status.setText(String("Loading"));
    status.setFraction(0.5f);
    status.setProgress(1, 2);
    EXPECT_FALSE(status.isCancelled());
}

}  // namespace
