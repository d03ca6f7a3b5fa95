#pragma once
// The developer's generator test window: it plots samples of the random
// generators through eleven distributions, a thousand points a frame, so
// their spread can be judged by eye; and it is a hand test of Region, to
// which a left drag adds a rectangle (with Alt, subtracts it) and Space adds
// the next rectangle read from "test.txt". Closing it brings the title menu.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/image/Image32.h"
#include "engine/math/Random.h"
#include "engine/object/Ref.h"
#include "engine/window/Region.h"

class ButtonPressEvent;
class WButton;

/// The rectangles of a "test.txt" text: values "Rect(left, top, right,
/// bottom)" separated by white space, at most limit of them; a malformed value
/// ends the read with the rectangles before it.
std::vector<Rect> readGrapherTestRects(std::string_view text, std::size_t limit);

class WGrapher : public WWindow {
public:
    /// Whole seconds of the calendar.
    using Calendar = std::function<std::int64_t()>;

    static constexpr std::size_t kMaxTestRects = 65536;
    static constexpr std::int32_t kSamplesPerFrame = 1000;
    static constexpr std::int32_t kGeneratorCount = 4;
    static constexpr std::int32_t kDistributionCount = 11;
    static constexpr std::int32_t kPlotModeCount = 3;
    /// The release modifier that makes a drag subtract (Alt).
    static constexpr std::uint16_t kSubtractModifier = 0x40;
    static constexpr std::uint8_t kSpaceKey = 32;

    /// An empty calendar reads the system's.
    WGrapher(WWindow* parent, const Rect& rect, Calendar calendar = Calendar());
    ~WGrapher() override;

    /// A new canvas of the window's size, then a replot.
    void layout() override;
    /// Samples a thousand points, shows the canvas, the region and the drag,
    /// and asks for the next frame.
    void draw(DrawContext& context) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Space adds the next test rectangle, Escape closes; every key is taken.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    /// Goes, and the title menu comes back in its place.
    void tryClose(std::int32_t result) override;

    /// Clears the canvas to its axes and starts the samples again from the
    /// left edge with the generators reseeded to 0.
    void replot();
    /// Plots the point of parameter t on the canvas.
    void plotSample(float t);
    /// One draw of the chosen generator at t.
    float sampleGenerator(float t);
    /// The chosen distribution's value at t.
    float sampleDistribution(float t);

    // The buttons' handlers: each advances its choice or scales, then replots.
    void onGenerator(ButtonPressEvent* event);
    void onDistribution(ButtonPressEvent* event);
    void onPlotMode(ButtonPressEvent* event);
    void onZoomIn(ButtonPressEvent* event);
    void onZoomOut(ButtonPressEvent* event);

    Image32* canvas() const { return canvas_.get(); }
    const Region& region() const { return region_; }
    const std::vector<Rect>& testRects() const { return testRects_; }
    std::int32_t nextTestRect() const { return nextTestRect_; }
    std::int32_t generator() const { return generator_; }
    std::int32_t distribution() const { return distribution_; }
    std::int32_t plotMode() const { return plotMode_; }
    float xScale() const { return xScale_; }
    float yScale() const { return yScale_; }
    float t() const { return t_; }
    float tStart() const { return tStart_; }
    float tEnd() const { return tEnd_; }
    float tStep() const { return tStep_; }
    WButton* generatorButton() const { return generatorButton_; }
    WButton* distributionButton() const { return distributionButton_; }
    WButton* plotModeButton() const { return plotModeButton_; }
    WButton* zoomInButton() const { return zoomInButton_; }
    WButton* zoomOutButton() const { return zoomOutButton_; }

    /// The captions of the three choices.
    static const char* generatorCaption(std::int32_t generator);
    static const char* distributionCaption(std::int32_t distribution);
    static const char* plotModeCaption(std::int32_t mode);

    /// Whether a Gaussian value waits in the reserve every grapher shares.
    static bool gaussianReserved();
    static void resetGaussianForTests();

private:
    /// The polar method over two draws per attempt, with the shared reserve.
    float gaussian(float t);
    void readTestRects();
    void shuffleTestRects(std::uint32_t seed);

    Ref<Image32> canvas_;
    float t_ = 0.0f;
    float tEnd_ = 0.0f;
    float tStart_ = 0.0f;
    float tStep_ = 0.0f;
    float xScale_ = 200.0f;
    float yScale_ = -200.0f;
    std::int32_t centreX_ = 0;
    std::int32_t centreY_ = 0;
    std::uint32_t lcgSeed_ = 0;
    Random32 random32_;
    std::int32_t generator_ = 0;
    std::int32_t distribution_ = 0;
    std::int32_t plotMode_ = 0;
    WButton* generatorButton_ = nullptr;
    WButton* distributionButton_ = nullptr;
    WButton* plotModeButton_ = nullptr;
    WButton* zoomInButton_ = nullptr;
    WButton* zoomOutButton_ = nullptr;
    std::vector<Rect> testRects_;
    std::int32_t nextTestRect_ = 0;
    Point dragStart_;
    Region region_;
};
