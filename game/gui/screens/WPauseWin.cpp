/*
 * Shows the pause picture with its title and prompt, and turns a mouse release or key press into a
 * switch of the main window back to the game view. The mouse is captured from construction until
 * close.
 */
#include "game/gui/screens/WPauseWin.h"

#include "common/Language.h"
#include "common/WQELText.h"
#include "engine/gui/ControlSupport.h"
#include "engine/style/Style.h"
#include "game/viewer/InGameWindow.h"

namespace {

constexpr int kCentredLines = 2;

}  // namespace

WPauseWin::WPauseWin(WWindow* parent) : WPicture(parent, Point(0, 0), String("gui/back/pause")) {
    const Style& style = controls::styleOf(*this);
    auto* title = new WQELLargeText(this, Rect(0, 11, width(), 48), Language::interfaceTexts.Find(String("paused")),
                                    kCentredLines);
    title->setColor(style.color_qelText);
    title->setFont(style.font_large);
    auto* prompt = new WQELText(this, Rect(0, 48, width(), height() - 10),
                                Language::interfaceTexts.Find(String("pressAnyKey")), kCentredLines);
    prompt->setColor(style.color_buttonYellow);
    captureMouse();
}

// Releases again after onClose, which also covers a window deleted without being closed.
WPauseWin::~WPauseWin() { releaseMouse(); }

void WPauseWin::resume() {
    // Under any other parent the cast gives null and the input is taken without effect.
    if (auto* main = dynamic_cast<InGameWindow*>(parent())) main->openWindow(InGameWindow::kGameView);
}

bool WPauseWin::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    resume();
    return true;
}

bool WPauseWin::onKeyPress(std::uint8_t, std::uint8_t, std::uint16_t) {
    resume();
    return true;
}
