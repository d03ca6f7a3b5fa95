#pragma once
// The progress window: the Status sink of long operations. It is never
// executed; progress calls run a frame of the application now and then so it
// repaints and its Cancel button can be pressed during the work.

#include <cstdint>
#include <functional>

#include "engine/gui/WDialog.h"
#include "engine/status/Status.h"

class ButtonPressEvent;
class WProgressBar;

class WStatus : public Status, public WDialog {
public:
    static constexpr std::int64_t kPumpPeriodMs = 100;

    explicit WStatus(WWindow* parent);
    ~WStatus() override;

    /// The title of the window.
    void setText(const String& text) override;
    /// "done / total" and the bar at done / total.
    void setProgress(std::int32_t done, std::int32_t total) override;
    /// The percentage, clamped, and the bar at the fraction.
    void setFraction(float fraction) override;
    bool isCancelled() override { return cancelled_; }

    void onCancel(ButtonPressEvent* event);
    /// Escape asks the work to stop, as Cancel does; the window stays until the work ends.
    void onEscape() override { onCancel(nullptr); }

    WText* messageText() const { return messageText_; }
    WProgressBar* progressBar() const { return progressBar_; }
    WButton* cancelButton() const { return cancelButton_; }
    std::int64_t nextPumpTime() const { return nextPumpTime_; }

    /// Replaces the engine clock; the next pump time restarts from it.
    void setClockForTests(std::function<std::int64_t()> clock);

private:
    /// One application frame per period of the clock, catching up after pauses.
    void pump();

    bool cancelled_ = false;
    WText* messageText_ = nullptr;
    WProgressBar* progressBar_ = nullptr;
    WButton* cancelButton_ = nullptr;
    std::int64_t nextPumpTime_ = 0;
    std::function<std::int64_t()> clock_;
};
