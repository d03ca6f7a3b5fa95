/*
 * Shows the progress of a long operation and keeps the application alive meanwhile. Each progress
 * call updates the text and bar, then pump may run one application frame. A Cancel press handled
 * in such a frame just sets a flag, which the working code has to poll through isCancelled.
 */
#include "engine/gui/WStatus.h"

#include <algorithm>

#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WAnimation.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"

WStatus::WStatus(WWindow* parent) : WDialog(parent, Rect(0, 0, 0, 0), "Progress"), clock_(&currentTimeMs) {
    nextPumpTime_ = clock_();
    setRect(centredRect(parent, 100, 50));
    const std::int32_t w = width();
    const std::int32_t h = height();
    messageText_ = new WText(this, Rect(0, 10, w, h - 40), "", Style::kCentred);
    progressBar_ = new WProgressBar(this, Rect(20, 45, w - 20, 65));
    const std::int32_t x = (w - 100) / 2;
    cancelButton_ =
        new WButton(this, Rect(x, h - 28, x + 100, h - 8), EventCallback(this, &WStatus::onCancel), "Cancel");
}

WStatus::~WStatus() = default;

// Does not pump, so a new title alone runs no frame.
void WStatus::setText(const String& text) { WDialog::setText(text); }

void WStatus::setProgress(std::int32_t done, std::int32_t total) {
    String text;
    text.format("%d / %d", done, total);
    messageText_->setText(text);
    // No total has no fraction: an empty bar rather than a division by zero.
    progressBar_->setProgress(total == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(total));
    pump();
}

void WStatus::setFraction(float fraction) {
    // Not a number shows as nothing done rather than as the integer's lowest value.
    const float shown = fraction > 1.0f ? 1.0f : fraction > 0.0f ? fraction : 0.0f;
    String text;
    // The cast drops the fraction: 0.999 shows 99%, and 1.5 is first cut to 100%.
    text.format("%d%%", static_cast<int>(shown * 100.0f));
    messageText_->setText(text);
    progressBar_->setProgress(fraction);
    pump();
}

void WStatus::onCancel(ButtonPressEvent*) { cancelled_ = true; }

void WStatus::setClockForTests(std::function<std::int64_t()> clock) {
    clock_ = std::move(clock);
    // Without this, a new clock that starts near zero could take very long to pass the old time.
    nextPumpTime_ = clock_();
}

void WStatus::pump() {
    if (clock_() <= nextPumpTime_) return;
    WWindowManager* manager = windowManager();
    if (manager != nullptr && manager->application() != nullptr) manager->application()->runOneFrame();
    // Advances by one period instead of restarting from the clock. If 1000 was due and it is 1350,
    // the next four calls each run a frame, until 1400 is due.
    nextPumpTime_ += kPumpPeriodMs;
}
