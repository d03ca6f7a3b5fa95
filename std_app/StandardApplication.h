#pragma once
// The engine's application: brings every manager up in a fixed order, owns
// the window manager, the display and the render, makes the frame's three
// steps, and takes everything down again in a fixed order. Uninit copes with
// whatever a failed or partial init left.

#include <cstdint>
#include <memory>

#include "common/AppTexts.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/Display.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WWindowManager.h"
#include "engine/object/Ref.h"
#include "engine/render/Render.h"
#include "engine/string/String.h"
#include "std_app/Application.h"

class KeyPressEvent;
class KeyReleaseEvent;
class OptionsServices;

/// "Mmm d yyyy" from the compiler's "Mmm dd yyyy" (the day without padding).
String buildDateText(const char* compilerDate);

class StandardApplication : public Application, public EventHandler {
public:
    enum ScreenshotFormat : std::int32_t { kScreenshotBmp = 0, kScreenshotJpeg = 1, kScreenshotPng = 2 };

    StandardApplication();
    ~StandardApplication() override;

    /// Deletes the windows closed during the previous frame, then polls the
    /// event devices and delivers the queued events.
    bool processEvents() override;
    /// The window manager's tick.
    bool process() override;
    /// Frame timing and the redraw, when the display can draw.
    bool draw() override;
    /// Shows the frame, then sleeps until the next frame is due or input comes.
    void waitForNextFrame() override;
    /// The shortest time between the starts of two frames of the loop.
    static constexpr std::uint32_t kFramePeriodMs = 16;
    /// The start-up sequence; false at the first step that fails.
    bool init() override;
    /// The shutdown sequence.
    void uninit() override;

    /// Changes the screen mode while running; false when the mode cannot be
    /// had or a change is already under way.
    bool setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t depth);
    /// Saves the screen to the next free "screenshots/fqel%04d.<ext>".
    void printScreen();

    void onKeyPress(KeyPressEvent* event);
    /// Print Screen takes a screenshot.
    void onKeyRelease(KeyReleaseEvent* event);

    WWindowManager* windowManager() const { return windowManager_.get(); }
    Display* display() const { return display_.get(); }
    Render* render() const { return render_.get(); }

    std::int32_t screenshotFormat = kScreenshotJpeg;
    std::uint8_t jpegQuality = 80;

    /// Clears the mode-change guard (tests).
    static void resetGuardsForTests();

private:
    bool initManagers();
    bool initDisplay();
    /// Sets the first screen mode, falling back as far as 800 by 600 at any depth.
    bool setInitialMode();
    void initSound();

    std::unique_ptr<WWindowManager> windowManager_;
    Ref<Display> display_;
    Ref<Render> render_;
    std::uint32_t frameStartTick_ = 0;
    bool frameStarted_ = false;
    /// The settings were read: only then may shutdown write them back.
    bool optionsLoaded_ = false;
    Dictionary::FileOpener previousDictionaryOpener_;
    bool dictionaryOpenerInstalled_ = false;
    std::unique_ptr<OptionsServices> optionsServices_;
    OptionsServices* previousOptionsServices_ = nullptr;

    static inline bool modeChangeUnderway_ = false;
};
