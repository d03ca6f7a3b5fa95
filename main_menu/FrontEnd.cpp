#include "main_menu/FrontEnd.h"

#include <cstdlib>
#include <utility>

#include "common/Language.h"
#include "common/WLog.h"
#include "common/WPopupHelp.h"
#include "common/WQELButton.h"
#include "engine/display/Display.h"
#include "engine/file/LogStream.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/NetworkGame.h"

namespace {

std::function<void(WWindowManager*)>& testRunner() {
    static std::function<void(WWindowManager*)> runner;
    return runner;
}

using controls::kEscapeKey;
/// The developer key that opens the message log window (F12).
constexpr std::uint8_t kLogKey = 140;

/// Stands where the title menu will be: the title and an Exit button.
/// Closes itself after a few frames, or, on a window that stays open, when
/// Exit or Escape is pressed or the window's close button asks the top
/// window to close.
class WEmptyFrontEnd : public WWindow {
public:
    WEmptyFrontEnd(WWindow* parent, bool staysOpen, const String& title)
        : WWindow(parent, parent->rect()), staysOpen_(staysOpen) {
        const std::int32_t centre = width() / 2;
        // The title comes from the language tables: quoted, so a tag in it shows as written.
        auto* heading =
            new WTextList(this, Rect(0, 40, width(), 80), style() != nullptr ? style()->font_large : nullptr);
        heading->setText(String("<Jc><Fy>") + quoteMarkup(title) + String("\n"), 0);
        exit_ = new WQELButton(this, Point(centre - kExitWidth / 2, height() - 64),
                               EventCallback(this, &WWindow::closeCancel), String("Exit"), WQELButton::kBig);
        // Without the button art the face is missing and the button empty: Exit must still take clicks.
        if (exit_->width() == 0) exit_->setSize(Point(kExitWidth, kExitHeight));
        exit_->helpText = "title_exit";
    }

    void draw(DrawContext& context) override {
        if (style() != nullptr)
            style()->fillRect(context, Rect(0, 0, width(), height()), style()->color_windowFill, true);
    }

    void tick() override {
        ++frames_;
        if (!staysOpen_ && frames_ >= kFrontEndFrames) close(0);
    }

    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override {
        if (key == kLogKey) {
            openLog();
            return true;
        }
        if (key != kEscapeKey) return WWindow::onKeyPress(key, character, modifiers);
        tryClose(16);
        return true;
    }

    /// The message log window, over the title screen; one open before goes.
    void openLog() { new WLog(this); }

    std::int32_t frames() const { return frames_; }
    WQELButton* exitButton() const { return exit_; }

private:
    /// The big button face's size.
    static constexpr std::int32_t kExitWidth = 232;
    static constexpr std::int32_t kExitHeight = 41;

    bool staysOpen_;
    WQELButton* exit_ = nullptr;
    std::int32_t frames_ = 0;
};

}  // namespace

void setFrontEndForTests(std::function<void(WWindowManager*)> runner) { testRunner() = std::move(runner); }

bool frontEndStaysOpen(WWindowManager* windowManager) {
    if (windowManager == nullptr || windowManager->display() == nullptr) return false;
    // Under CI a run must end by itself, window or not.
    return windowManager->display()->showsWindow() && std::getenv("CI") == nullptr;
}

void runFrontEnd(WWindowManager* windowManager) {
    if (testRunner()) {
        testRunner()(windowManager);
        return;
    }
    // The title menu's first tick acts on -host and -join, then -mission and -save.
    if (runLobbyLaunchedGame() || runStartNetworkGame()) return;
    if (runStartMission(windowManager != nullptr ? windowManager->root() : nullptr)) return;
    if (windowManager == nullptr) return;
    const String title = Language::interfaceTexts.lookup(String("title"));
    const bool staysOpen = frontEndStaysOpen(windowManager);
    if (staysOpen) {
        getLogStream()->printf("Front end: no title menu yet for \"%s\"; close the window (Escape) to quit\n",
                               title.c_str());
    } else {
        getLogStream()->printf("Front end: no title menu yet for \"%s\"; running %d frames\n", title.c_str(),
                               kFrontEndFrames);
    }
    // The title menu's tool tip; the window manager deletes the one it held.
    windowManager->setTooltipWindow(new WPopupHelp(windowManager->style()));
    auto* screen = new WEmptyFrontEnd(windowManager->root(), staysOpen, title);
    screen->execute();
    // The screen stays in the tree until the next frame's deletions or the
    // window manager's end, whichever comes first.
    getLogStream()->printf("Front end: done after %d frames\n", screen->frames());
}
