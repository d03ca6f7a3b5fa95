/*
 * Plots generated numbers through a chosen distribution onto a canvas that fills up over many
 * frames, and lets mouse and keyboard edit a region drawn above it. Each draw walks t to the
 * right: plotSample asks sampleDistribution for coordinates, which takes its raw values from
 * sampleGenerator, and sets at most one pixel. A change of choice or scale must be followed by
 * replot, which derives the range of t, reseeds the generators and wipes the old points.
 * Rectangles read from a text file are shuffled once, then Space feeds them to the region in turn.
 */
#include "common/WGrapher.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <utility>

#include "common/FrontEndState.h"
#include "engine/display/DrawContext.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WColorPicker.h"
#include "platform/os/Os.h"

namespace {

constexpr float kGrapherPi = 3.1415927f;
constexpr float kGrapherHalfPi = 1.5707964f;
// The two factors are inverses up to rounding, so zooming in and then out brings the scale back to
// about where it was: 200 to 300 to 200.
constexpr float kZoomInFactor = 1.5f;
constexpr float kZoomOutFactor = 0.6666667f;
constexpr std::int32_t kGaussianAttempts = 5;
/// "test.txt" is a hand-written developer file; more than this is not one.
constexpr std::int32_t kTestFileLimit = 16 * 1024 * 1024;

/// The reserve of the polar method, shared by every grapher as the one
/// static value of the original.
struct GaussianReserve {
    // True while value is the unused second half of a pair; gaussian() clears it as it hands the
    // value out.
    bool held = false;
    float value = 0.0f;
};

GaussianReserve& gaussianReserve() {
    static GaussianReserve reserve;
    return reserve;
}

// Clearing the low three bits rounds down to a multiple of 8, below zero too: 13 gives 8 and -3
// gives -8.
std::int32_t snapToGrid(std::int32_t value) { return value & ~7; }

/// The rectangle between two grid points, whichever way the drag went.
Rect dragRect(Point from, Point to) {
    return Rect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y));
}

/// The pixel offset of a plot value, or false when it is not a usable int.
bool pixelOffset(float scaled, std::int64_t& out) {
    if (!std::isfinite(scaled)) return false;
    // This is 2^31, which a float holds exactly while the largest int does not fit one, hence >=
    // above and a plain < below. Converting a float outside the int range is undefined, so the
    // test must come before the cast.
    const float limit = 2147483648.0f;
    if (scaled >= limit || scaled < -limit) return false;
    out = static_cast<std::int64_t>(static_cast<std::int32_t>(scaled));
    return true;
}

/// A test rectangle moved off the window; the file's extremes saturate.
Rect movedOffWindow(const Rect& r) {
    // The subtraction runs in 64 bits because it could overflow in 32: -2147483000 would become
    // -2147484000 and is held at -2147483648. Two edges that both saturate leave an empty
    // rectangle, which onKeyPress skips.
    const auto shift = [](std::int32_t v) {
        return static_cast<std::int32_t>(
            std::max<std::int64_t>(std::int64_t{v} - 1000, std::numeric_limits<std::int32_t>::min()));
    };
    return Rect(shift(r.left), shift(r.top), shift(r.right), shift(r.bottom));
}

// Moves each channel by the given share of its distance to 1: with amount 0.75 a channel of 0
// becomes 0.75 and a channel of 1 stays. Amount 0 changes nothing and 1 gives white.
ColorVector towardWhite(const ColorVector& c, float amount) {
    return ColorVector(c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount, c.b + (1.0f - c.b) * amount);
}

// ---- The reader of "test.txt" ----------------------------------------------------

class TestRectScanner {
public:
    // Only a view is kept, so the text must outlive the scanner.
    explicit TestRectScanner(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipWhite();
        return pos_ >= text_.size();
    }
    // On failure out is untouched, but the position may be left in the middle of the value. The
    // scanner can't resume from there, so the caller stops at the first false.
    bool rect(Rect& out) {
        skipWhite();
        // The position never passes the end of the text, which keeps substr from throwing; near
        // the end it yields a shorter view that doesn't match.
        if (text_.substr(pos_, 4) != "Rect") return false;
        pos_ += 4;
        std::int32_t values[4] = {};
        if (!symbol('(')) return false;
        for (int i = 0; i < 4; ++i) {
            if (i > 0 && !symbol(',')) return false;
            if (!integer(values[i])) return false;
        }
        if (!symbol(')')) return false;
        out = Rect(values[0], values[1], values[2], values[3]);
        return true;
    }

private:
    void skipWhite() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }
    bool symbol(char c) {
        skipWhite();
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool integer(std::int32_t& out) {
        skipWhite();
        bool negative = false;
        if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) negative = text_[pos_++] == '-';
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_++] - '0');
            // Tested after every digit, so a long run of digits can't overflow the 64-bit value.
            // The extra 1 lets 2147483648 through for now, since with a minus sign it is the
            // smallest int.
            if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
            ++digits;
        }
        if (digits == 0) return false;
        if (negative) value = -value;
        // Turns away 2147483648 without a minus sign, the one value the looser test in the loop
        // let pass.
        if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
            return false;
        out = static_cast<std::int32_t>(value);
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<Rect> readGrapherTestRects(std::string_view text, std::size_t limit) {
    std::vector<Rect> rects;
    TestRectScanner scanner(text);
    Rect r;
    while (rects.size() < limit && !scanner.atEnd() && scanner.rect(r)) rects.push_back(r);
    return rects;
}

// ---- WGrapher --------------------------------------------------------------------

WGrapher::WGrapher(WWindow* parent, const Rect& rect, Calendar calendar) : WWindow(parent, rect) {
    // The time seeds the shuffle of the test rectangles, so a caller that passes a fixed calendar
    // gets the same order from the same file.
    if (!calendar) calendar = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    const std::int64_t now = calendar();
    lcgSeed_ = static_cast<std::uint32_t>(now) * 214013u + 2531011u;
    random32_.seed(static_cast<std::int32_t>(static_cast<std::uint32_t>(now)));
    // The three choice buttons start without text; replot writes their captions from the current
    // choices.
    generatorButton_ = new WButton(this, Rect(5, 5, 305, 23), EventCallback(this, &WGrapher::onGenerator), String());
    distributionButton_ =
        new WButton(this, Rect(5, 25, 305, 43), EventCallback(this, &WGrapher::onDistribution), String());
    plotModeButton_ = new WButton(this, Rect(5, 45, 305, 63), EventCallback(this, &WGrapher::onPlotMode), String());
    zoomInButton_ =
        new WButton(this, Rect(5, 65, 105, 83), EventCallback(this, &WGrapher::onZoomIn), String("Zoom In"));
    zoomOutButton_ =
        new WButton(this, Rect(5, 85, 105, 103), EventCallback(this, &WGrapher::onZoomOut), String("Zoom Out"));
    // Comes after the buttons, because the replot inside it sets their captions. The rectangles
    // must likewise be read before they are shuffled.
    layout();
    readTestRects();
    shuffleTestRects(static_cast<std::uint32_t>(now));
}

WGrapher::~WGrapher() = default;

const char* WGrapher::generatorCaption(std::int32_t generator) {
    // The order must match the cases of sampleGenerator, since the same number picks both.
    static const char* const captions[kGeneratorCount] = {"None", "Random::unit()", "Random32::unit()", "Clock"};
    return generator >= 0 && generator < kGeneratorCount ? captions[generator] : "";
}

const char* WGrapher::distributionCaption(std::int32_t distribution) {
    // The order must match the cases of sampleDistribution; a new entry needs a case there and a
    // higher kDistributionCount.
    static const char* const captions[kDistributionCount] = {
        "None",
        "Cauchy(T) = tan( T[-pi/2, +pi/2] )",
        "Exp(T) = -ln( T )",
        "Normal(T,U) = sqrt( 2 ln(T) ) x cos( pi x U )",
        "Clamped Normal(T,U) = Normal(T,U) [0,1]",
        "Gaussian",
        "Sqr(T) = T x T",
        "Cube(T) = T x T x T",
        "Pow(T) = T ^ T",
        "Cos(T) = cos(T)",
        "Sqrt(T) = T ^ 1/2",
    };
    return distribution >= 0 && distribution < kDistributionCount ? captions[distribution] : "";
}

const char* WGrapher::plotModeCaption(std::int32_t mode) {
    static const char* const captions[kPlotModeCount] = {"x = t; y = f(t)", "x = f(t); y = f(t)",
                                                         "x = f(t); y = f(1-t)"};
    return mode >= 0 && mode < kPlotModeCount ? captions[mode] : "";
}

bool WGrapher::gaussianReserved() { return gaussianReserve().held; }

void WGrapher::resetGaussianForTests() { gaussianReserve() = GaussianReserve(); }

void WGrapher::readTestRects() {
    const Ref<File> file = fileManager().openRef(String("test.txt"), 1);
    // A missing or empty file leaves the list empty, and Space then adds nothing.
    if (!file) return;
    const std::int32_t size = std::min(file->size(), kTestFileLimit);
    if (size <= 0) return;
    std::string text(static_cast<std::size_t>(size), '\0');
    const std::int32_t got = file->read(text.data(), size);
    // The read may deliver fewer bytes than asked or a negative result; cutting the text to what
    // arrived keeps the zero padding away from the scanner.
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    testRects_ = readGrapherTestRects(text, kMaxTestRects);
}

void WGrapher::shuffleTestRects(std::uint32_t seed) {
    Random shuffle(seed);
    // Shuffles from the back: with i = 5 the draw picks one of slots 0 to 4 and swaps it with slot
    // 4, which is then settled. Lists of none or one skip the loop.
    for (std::size_t i = testRects_.size(); i > 1; --i) {
        // Two 15-bit draws reach past the 32,768 a single draw stops at.
        // The high draw first, in its own statement: the operands of | have no order.
        const auto high = static_cast<std::uint32_t>(shuffle.next());
        const auto draw = high << 15 | static_cast<std::uint32_t>(shuffle.next());
        std::swap(testRects_[i - 1], testRects_[draw % i]);
    }
}

void WGrapher::layout() {
    // A window without width or height still gets a canvas of at least one pixel each way.
    canvas_ = makeRef<Image32>(Point(std::max(width(), 1), std::max(height(), 1)));
    replot();
}

void WGrapher::replot() {
    const std::int32_t w = width();
    const std::int32_t h = height();
    centreX_ = w / 2;
    centreY_ = h / 2;
    // Starting both seeds from 0 makes the two random sequences repeat after each replot. The
    // Gaussian reserve is not cleared here, so a value held from before is still handed out first.
    lcgSeed_ = 0;
    random32_.seed(0);
    // One step of t is one pixel: a width of 800 at scale 200 puts the centre at 400, so t runs
    // from -2 to 2 in steps of 0.005, and 0.005 x 200 = 1.
    tStart_ = -static_cast<float>(centreX_) / xScale_;
    tEnd_ = static_cast<float>(w - centreX_) / xScale_;
    tStep_ = w > 0 ? (tEnd_ - tStart_) / static_cast<float>(w) : 0.0f;
    t_ = tStart_;
    if (generatorButton_ != nullptr) generatorButton_->setText(String(generatorCaption(generator_)));
    if (distributionButton_ != nullptr) distributionButton_->setText(String(distributionCaption(distribution_)));
    if (plotModeButton_ != nullptr) plotModeButton_->setText(String(plotModeCaption(plotMode_)));
    if (!canvas_) return;

    Image32& c = *canvas_;
    const std::int32_t cw = c.width();
    const std::int32_t ch = c.height();
    // Four dim quadrants cover the whole canvas and so erase the earlier points; the axes go on
    // top. Until the next replot, samples only add to what is there.
    c.rect(Rect(0, 0, centreX_, centreY_), colorToBytes(ColorVector(0.05f, 0.0f, 0.0f), 255), true, nullptr);
    c.rect(Rect(centreX_, 0, cw, centreY_), colorToBytes(ColorVector(0.0f, 0.05f, 0.0f), 255), true, nullptr);
    c.rect(Rect(centreX_, centreY_, cw, ch), colorToBytes(ColorVector(0.0f, 0.0f, 0.05f), 255), true, nullptr);
    c.rect(Rect(0, centreY_, centreX_, ch), colorToBytes(ColorVector(0.05f, 0.05f, 0.05f), 255), true, nullptr);
    const Color blue(255, 0, 0, 255);
    c.line(Point(0, centreY_), Point(cw - 1, centreY_), blue, nullptr);
    c.line(Point(centreX_, 0), Point(centreX_, ch - 1), blue, nullptr);
    const auto xUnit = static_cast<std::int32_t>(xScale_);
    const auto yUnit = static_cast<std::int32_t>(yScale_);
    // Marks the square from -1 to 1 on both axes. yScale_ is negative so that larger values plot
    // higher, and therefore adding yUnit gives the top edge: with centre 300 and scale -200 it
    // runs from 100 to 500.
    const Rect square(centreX_ - xUnit, centreY_ + yUnit, centreX_ + xUnit, centreY_ - yUnit);
    c.rect(square, Color(255, 255, 0, 255), false, nullptr);
}

float WGrapher::sampleGenerator(float t) {
    switch (generator_) {
        case 1:
            lcgSeed_ = lcgSeed_ * 214013u + 2531011u;
            // Takes bits 16 to 30 of the new state, a number from 0 to 32767, before scaling.
            return static_cast<float>((lcgSeed_ >> 16) & 0x7fffu) * Random::kUnitScale;
        case 2:
            return static_cast<float>(static_cast<double>(random32_.draw()) * (1.0 / 4294967296.0));
        case 3:
            // The remainder is 0 to 9999, so the result runs from 0 to 0.9999.
            return static_cast<float>(platform::cycleCount() % 10000u) * 0.0001f;
        default:
            // Without a generator the value is t itself, so the plot shows the distribution as a
            // plain function. Here t may be negative or above 1; the other cases ignore it.
            return t;
    }
}

float WGrapher::gaussian(float t) {
    GaussianReserve& reserve = gaussianReserve();
    // Each accepted pair yields two values, so every second call returns the stored one without
    // drawing.
    if (reserve.held) {
        reserve.held = false;
        return reserve.value;
    }
    for (std::int32_t attempt = 0; attempt < kGaussianAttempts; ++attempt) {
        const float a = 2.0f * sampleGenerator(t) - 1.0f;
        const float b = 2.0f * sampleGenerator(t) - 1.0f;
        const float s = a * a + b * b;
        // The point must lie inside the unit circle, and not at its centre, where log and the
        // division fail. Draws of 0.8 and 0.5 give a = 0.6, b = 0 and s = 0.36, so the factor is
        // about 2.38 and the result about 1.43.
        if (s > 0.0f && s < 1.0f) {
            const float factor = std::sqrt(-2.0f * std::log(s) / s);
            reserve.held = true;
            reserve.value = factor * b;
            return factor * a;
        }
    }
    // The original draws one more pair before it gives up.
    sampleGenerator(t);
    sampleGenerator(t);
    return 0.0f;
}

float WGrapher::sampleDistribution(float t) {
    const auto normal = [&] {
        // Separate statements fix which draw is used first. A first value of 0 gives infinity and
        // one above 1 gives NaN; plotSample drops both.
        const float first = sampleGenerator(t);
        const float second = sampleGenerator(t);
        return std::sqrt(-2.0f * std::log(first)) * std::cos(kGrapherPi * second);
    };
    switch (distribution_) {
        case 1:
            // Maps 0 to 1 onto -pi/2 to pi/2, so a draw of 0.5 gives 0 and draws near the ends
            // give very large values.
            return std::tan(sampleGenerator(t) * kGrapherPi - kGrapherHalfPi);
        case 2:
            return -std::log(sampleGenerator(t));
        case 3:
            return normal();
        case 4:
            // Squeezes -4 to 4 into 0 to 1: a normal value of 2 becomes 0.75, and 5 is clamped to
            // 1.
            return std::clamp(normal() / 8.0f + 0.5f, 0.0f, 1.0f);
        case 5:
            return gaussian(t);
        case 6: {
            const float v = sampleGenerator(t);
            return v * v;
        }
        case 7: {
            const float v = sampleGenerator(t);
            return v * v * v;
        }
        case 8: {
            // The exponent takes the first draw and the base the second; swapping the lines would
            // change the plot for a given seed.
            const float power = sampleGenerator(t);
            const float base = sampleGenerator(t);
            return std::pow(base, power);
        }
        case 9:
            return std::cos(sampleGenerator(t));
        case 10:
            return std::sqrt(sampleGenerator(t));
        default:
            return sampleGenerator(t);
    }
}

void WGrapher::plotSample(float t) {
    float x = t;
    float y = 0.0f;
    // Mode 1 pairs successive values as a point. Mode 2 asks for the second at 1 - t, which makes
    // a difference only without a generator, as the others don't look at t.
    if (plotMode_ == 1) {
        x = sampleDistribution(t);
        y = sampleDistribution(t);
    } else if (plotMode_ == 2) {
        x = sampleDistribution(t);
        y = sampleDistribution(1.0f - t);
    } else {
        y = sampleDistribution(t);
    }
    // Twice the distance from 0.5, or from the point (0.5, 0.5) when both coordinates are sampled,
    // so 1 marks the edge of the unit range or of the circle inside the unit square. A y of 0.96
    // gives 0.92 and falls in the green band.
    const float v = plotMode_ == 0 ? std::fabs(y - 0.5f) * 2.0f
                                   : std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f)) * 2.0f;
    ColorVector base(0.0f, 1.0f, 1.0f);
    if (v > 1.0f) {
        base = ColorVector(1.0f, 1.0f, 1.0f);
    } else if (v > 0.99f) {
        base = ColorVector(1.0f, 1.0f, 0.0f);
    } else if (v > 0.89f) {
        base = ColorVector(0.0f, 1.0f, 0.0f);
    } else if (v > 0.667f) {
        base = ColorVector(1.0f, 0.0f, 0.0f);
    }
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    // -ln 0 and tan near pi/2 give infinities, which no pixel holds.
    if (!canvas_ || !pixelOffset(xScale_ * x, dx) || !pixelOffset(yScale_ * y, dy)) return;
    // The sums are 64-bit, so an offset near the int limits can't wrap round onto the canvas.
    const std::int64_t px = dx + centreX_;
    const std::int64_t py = dy + centreY_;
    if (px < 0 || py < 0 || px >= canvas_->width() || py >= canvas_->height()) return;
    const Color colour = colorToBytes(towardWhite(base, plotMode_ == 0 ? 0.75f : 0.9f), 255);
    ImageLock lock(*canvas_);
    canvas_->setPixel(Point(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)), colour);
}

void WGrapher::draw(DrawContext& context) {
    // The walk may pass the right edge within a frame: at 800 pixels wide the last 200 samples of
    // a full pass lie beyond tEnd_. With x = t they miss the canvas and are dropped.
    for (std::int32_t i = 0; i < kSamplesPerFrame; ++i) {
        plotSample(t_);
        t_ += tStep_;
    }
    if (t_ > tEnd_) {
        // Every new pass starts a tenth of a step further right, so successive passes sample
        // between the earlier values of t. After about ten passes the start is a whole step in and
        // goes back to the left edge.
        const float leftEdge = -static_cast<float>(centreX_) / xScale_;
        if (tStart_ > leftEdge + tStep_) tStart_ = leftEdge;
        tStart_ += tStep_ * 0.1f;
        t_ = tStart_;
    }
    if (canvas_) context.drawImage(canvas_.get(), Point(0, 0), nullptr, nullptr);
    const Color blue(255, 0, 0, 255);
    // Each rectangle is filled first and outlined second, so the borders between the region's
    // pieces stay visible.
    for (const Rect& r : region_) {
        context.rect(r, Color(128, 0, 0, 255), 1, nullptr);
        context.rect(r, blue, 0, nullptr);
    }
    if (hasWindowFlag(kCaptured)) {
        const Point now(snapToGrid(mousePos().x), snapToGrid(mousePos().y));
        context.rect(dragRect(dragStart_, now), Color(255, 255, 0, 255), 0, nullptr);
    }
    invalidate();
}

bool WGrapher::onMousePress(const Point& point, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton) return true;
    captureMouse();
    dragStart_ = Point(snapToGrid(point.x), snapToGrid(point.y));
    return true;
}

bool WGrapher::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    releaseMouse();
    if (button != controls::kLeftButton) return true;
    // Both corners snap to the 8-pixel grid: a drag from (13, 21) to (50, 6) gives (8, 0, 48, 16).
    // A click that stays inside one cell gives an empty rectangle, which is not added.
    const Rect r = dragRect(dragStart_, Point(snapToGrid(point.x), snapToGrid(point.y)));
    if ((modifiers & kSubtractModifier) != 0) {
        region_.subtractRect(r);
    } else if (!r.isEmpty()) {
        region_.addRect(r);
    }
    return true;
}

bool WGrapher::onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t) {
    // Full screen has no close button: Escape is the way back to the title menu.
    if (key == controls::kEscapeKey) {
        tryClose(controls::kCancelResult);
        return true;
    }
    if (key != kSpaceKey) return true;
    const auto count = static_cast<std::int32_t>(testRects_.size());
    // The index points at the rectangle to add next and wraps: with three of them the presses use
    // 0, 1, 2 and then 0 again.
    if (nextTestRect_ >= count) nextTestRect_ = 0;
    if (nextTestRect_ < 0) nextTestRect_ = count - 1;
    if (count > 0) {
        // Far off the window: the region is tested, not what it shows.
        const Rect r = movedOffWindow(testRects_[static_cast<std::size_t>(nextTestRect_)]);
        // The region holds no empty rectangle; an inverted one from the file adds nothing.
        if (!r.isEmpty()) region_.addRect(r);
    }
    ++nextTestRect_;
    return true;
}

void WGrapher::tryClose(std::int32_t result) {
    // A refusal leaves the window up and opens no menu.
    if (!canClose()) return;
    close(result);
    openTitleMenu();
}

void WGrapher::onGenerator(ButtonPressEvent*) {
    // The remainder wraps the last choice to 0, and the replot that follows shows the new caption.
    generator_ = (generator_ + 1) % kGeneratorCount;
    replot();
}

void WGrapher::onDistribution(ButtonPressEvent*) {
    distribution_ = (distribution_ + 1) % kDistributionCount;
    replot();
}

void WGrapher::onPlotMode(ButtonPressEvent*) {
    plotMode_ = (plotMode_ + 1) % kPlotModeCount;
    replot();
}

void WGrapher::onZoomIn(ButtonPressEvent*) {
    // Both scales take the same factor, which keeps them equal in size and y negative. At 800
    // pixels wide, going from 200 to 300 narrows t from -2..2 to about -1.33..1.33.
    xScale_ *= kZoomInFactor;
    yScale_ *= kZoomInFactor;
    replot();
}

void WGrapher::onZoomOut(ButtonPressEvent*) {
    xScale_ *= kZoomOutFactor;
    yScale_ *= kZoomOutFactor;
    replot();
}
