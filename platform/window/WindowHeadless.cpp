/*
 * Simulates a window in memory: a flag for its existence, a message queue and a pixel screen.
 * Scripted and injected input goes into the queue through post and leaves it in order through
 * peekMessage, while setStyle hands its messages straight to the caller. A window needs create and
 * then setStyle before present has a screen to draw on. Every size change rebuilds that screen in
 * the background colour, so earlier pixels are lost.
 */
#include <algorithm>

#include "platform/os/Os.h"
#include "platform/window/Window.h"

namespace platform {

namespace {

// The frame a captioned window puts around its client area.
constexpr int kFrameSide = 8;
constexpr int kFrameTop = 31;

std::uint32_t buttonMessage(int button, bool down, int clicks) {
    // Numbers outside 1 to 3 are clamped, keeping the index inside the tables: 0 acts as left, 5
    // as middle.
    const int index = std::clamp(button, 1, 3) - 1;
    static constexpr std::uint32_t kDown[] = {wm::kLeftButtonDown, wm::kRightButtonDown, wm::kMiddleButtonDown};
    static constexpr std::uint32_t kUp[] = {wm::kLeftButtonUp, wm::kRightButtonUp, wm::kMiddleButtonUp};
    static constexpr std::uint32_t kDouble[] = {wm::kLeftButtonDouble, wm::kRightButtonDouble, wm::kMiddleButtonDouble};
    if (!down) return kUp[index];
    // Even click counts are doubles, so four quick clicks give down, double, down, double. The
    // test for at least 2 keeps a count of 0 a plain press.
    return clicks >= 2 && clicks % 2 == 0 ? kDouble[index] : kDown[index];
}

}  // namespace

HeadlessWindow::HeadlessWindow() = default;
HeadlessWindow::~HeadlessWindow() = default;

bool HeadlessWindow::create(const std::string& title) {
    if (refuseCreate) return false;
    created_ = true;
    title_ = title;
    return true;
}

// Title, size and screen stay as they were, so the last picture can still be read afterwards.
void HeadlessWindow::destroy() {
    created_ = false;
    queue_.clear();
    minimised_ = false;
}

bool HeadlessWindow::setStyle(int width, int height, WindowKind kind, std::vector<WindowMessage>& sent) {
    // Refused before anything changes, so a failed call leaves the old style and adds nothing to
    // sent.
    if (!created_ || width <= 0 || height <= 0) return false;
    kind_ = kind;
    width_ = width;
    height_ = height;
    minimised_ = false;
    if (kind == WindowKind::FullScreen) {
        left_ = 0;
        top_ = 0;
    } else {
        const int windowWidth = width + 2 * kFrameSide;
        // Centres the frame, then steps inside it: a width of 800 makes an 816 frame at 552 and a
        // client area at 560. A frame wider than the desktop starts at 0.
        left_ = std::max(0, (kDesktopWidth - windowWidth) / 2) + kFrameSide;
        top_ = kFrameTop;
    }
    resizeScreen(width, height);
    const std::uint32_t now = tickCount();
    sent.push_back({wm::kMove, 0, packPoint(left_, top_), now});
    sent.push_back({wm::kSize, wm::kSizeRestored, packPoint(width, height), now});
    return true;
}

WindowRect HeadlessWindow::clientRect() const {
    if (!created_ || minimised_) return {};
    return {left_, top_, left_ + width_, top_ + height_};
}

bool HeadlessWindow::peekMessage(WindowMessage& out) {
    // On false, out keeps its old contents.
    if (!created_ || queue_.empty()) return false;
    out = queue_.front();
    queue_.pop_front();
    return true;
}

bool HeadlessWindow::waitMessage(std::uint32_t timeoutMs) {
    if (created_ && !queue_.empty()) return true;
    if (timeoutMs > 0) sleepMs(timeoutMs);
    // The queue is looked at again because messages may have been posted during the sleep. A
    // timeout of 0 merely polls.
    return created_ && !queue_.empty();
}

void HeadlessWindow::invalidate() { post(wm::kPaint, 0, 0); }

void HeadlessWindow::post(WindowMessage message) {
    // A caller can script a message's time by setting it; 0 asks for the present tick.
    if (message.time == 0) message.time = tickCount();
    queue_.push_back(message);
}

void HeadlessWindow::post(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    post(WindowMessage{message, wParam, lParam, 0});
}

// Width and height are kept, so restore can report the size the window had before.
void HeadlessWindow::minimise() {
    minimised_ = true;
    post(wm::kSize, wm::kSizeMinimized, 0);
}

void HeadlessWindow::restore() {
    minimised_ = false;
    post(wm::kSize, wm::kSizeRestored, packPoint(width_, height_));
}

void HeadlessWindow::resizeClient(int width, int height) {
    width_ = width;
    height_ = height;
    resizeScreen(width, height);
    post(wm::kSize, wm::kSizeRestored, packPoint(width, height));
}

void HeadlessWindow::resizeScreen(int width, int height) {
    // Negative sizes become an empty screen, which present then leaves alone.
    screenWidth_ = std::max(0, width);
    screenHeight_ = std::max(0, height);
    screen_.assign(static_cast<std::size_t>(screenWidth_) * static_cast<std::size_t>(screenHeight_), kBackground);
}

void HeadlessWindow::present(const void* pixels, int pitch, PixelLayout layout, int width, int height) {
    if (!created_ || pixels == nullptr || width <= 0 || height <= 0 || screen_.empty()) return;
    ++presentCount_;
    // Scaled to the client area by nearest neighbour, as a real window scales.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < screenHeight_; ++y) {
        // The product is 64-bit so it cannot overflow, and rounding down keeps the row below
        // height: from 480 rows to 600, row 599 reads 479.
        const int sourceY = static_cast<int>(static_cast<std::int64_t>(y) * height / screenHeight_);
        // The pitch is in bytes and may exceed the pixels of a row, so rows are reached through a
        // byte pointer.
        const auto* source = static_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(sourceY) * pitch;
        convertRowToXrgb(source, layout, width, row.data());
        std::uint32_t* out = screen_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(screenWidth_);
        for (int x = 0; x < screenWidth_; ++x) {
            out[x] = row[static_cast<std::size_t>(static_cast<std::int64_t>(x) * width / screenWidth_)];
        }
    }
}

void HeadlessWindow::clear() {
    // Clearing counts as a presentation too.
    ++presentCount_;
    std::fill(screen_.begin(), screen_.end(), kBackground);
}

bool HeadlessWindow::injectKey(std::uint8_t virtualKey, bool extended, bool down) {
    if (!created_) return false;
    // The low word of lParam is the repeat count, here 1. Releasing an extended key gives
    // 0xC1000001: count, extended, previously down and transition bits. A press never carries the
    // previous-down bit, even when repeated.
    std::int64_t lParam = 1;
    if (extended) lParam |= wm::kKeyExtended;
    if (!down) lParam |= wm::kKeyPreviousDown | wm::kKeyTransitionUp;
    post(down ? wm::kKeyDown : wm::kKeyUp, virtualKey, lParam);
    return true;
}

bool HeadlessWindow::injectMouseButton(int button, int x, int y, bool down, int clicks) {
    if (!created_) return false;
    // wParam is 0, so the message does not tell which buttons or modifier keys are held.
    post(buttonMessage(button, down, clicks), 0, packPoint(x, y));
    return true;
}

}  // namespace platform
