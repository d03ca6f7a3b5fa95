#include "main_menu/WEndScreen.h"

#include "campaign/Campaign.h"
#include "common/FrontEndState.h"
#include "common/MissionOutcome.h"
#include "common/WQELMessageBox.h"
#include "engine/display/Display.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/sound/SoundManager.h"
#include "game/world/World.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WSingleMain.h"

namespace {

/// The menu a finished game returns to: the one it was started from.
void openReturnMenu(WWindow* parent, bool fromSingle, bool fromTutorial) {
    if (fromSingle) {
        new WSingleMain(parent);
    } else if (fromTutorial) {
        new WTutMain(parent);
    } else {
        new WMainMenu(parent);
    }
}

}  // namespace

WEndScreen::WEndScreen(WWindow* parent, const String& picture, bool fromSingle, bool fromTutorial)
    : WWindow(parent, Rect(0, 0, kWidth, kHeight)),
      returnToTutorial_(fromTutorial),
      returnToSingle_(fromSingle),
      inputDelay_(EventCallback(this, &WEndScreen::enableInput)),
      closeTimer_(EventCallback(this, &WEndScreen::onCloseTimer)) {
    focus();
    captureMouse();
    picture_ = imageFormatManager().getImage(picture, false);
    if (WWindowManager* manager = windowManager()) manager->showCursor(false);
}

WEndScreen::~WEndScreen() {
    inputDelay_.stop();
    closeTimer_.stop();
}

void WEndScreen::draw(DrawContext& context) {
    if (picture_) context.drawImage(picture_.get(), Point(0, 0), nullptr, nullptr);
    if (firstDrawn_) return;
    firstDrawn_ = true;
    inputDelay_.start(kInputDelayMs, false);
}

void WEndScreen::armClose() {
    closeTimer_.stop();
    closeTimer_.start(kCloseDelayMs, false);
}

bool WEndScreen::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)key;
    (void)character;
    (void)modifiers;
    if (inputEnabled_) armClose();
    return true;
}

bool WEndScreen::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)point;
    (void)button;
    (void)modifiers;
    if (inputEnabled_) armClose();
    return true;
}

void WEndScreen::tick() {
    if (!waitingForMusic_) return;
    if (soundManager().isMusicPlaying()) {
        musicHeard_ = true;
        return;
    }
    waitingForMusic_ = false;
    closeTimer_.stop();
    // Without sound (no device, music off, a missing track) the music never
    // played: the result still stays long enough to be seen, where anyone
    // sees it (a window, or a front end kept open for whoever drives it); a
    // run without a window ends when its mission does.
    WWindowManager* manager = windowManager();
    const bool watched = manager != nullptr && manager->display() != nullptr &&
                         (manager->display()->showsWindow() || frontEndStaysOpen(manager));
    if (!musicHeard_ && watched) {
        closeTimer_.start(kSilentShowMs, false);
        return;
    }
    // Due now: it fires at the next timer pass.
    closeTimer_.start(kCloseDelayMs, false);
    closeTimer_.due -= kCloseDelayMs;
}

void WEndScreen::enableInput(Event* event) {
    (void)event;
    inputEnabled_ = true;
}

void WEndScreen::onCloseTimer(Event* event) {
    (void)event;
    tryClose(0);
}

void WEndScreen::tryClose(std::int32_t result) {
    (void)result;
    if (hasState(kDeletePending)) return;
    if (soundManager().isMusicPlaying()) soundManager().stopMusic(true);
    // The menu that follows needs the pointer: a software cursor hidden here
    // would stay hidden, since a window's cursor request does not show it.
    if (WWindowManager* manager = windowManager()) manager->showCursor(true);
    WWindow* root = parent() != nullptr ? parent() : frontEndState().guiRoot;
    if (root == nullptr) {
        close(0);
        return;
    }
    openReturnMenu(root, returnToSingle_, returnToTutorial_);
}

bool endScreenFor(String& music, String& picture) {
    const MissionOutcome& outcome = missionOutcome();
    if (outcome.dead) {
        music = "battle/MX_END_DTH.MP3";
        picture = "gui/back/deathscreen.jpg";
        return true;
    }
    if (outcome.failed) {
        music = "battle/MX_END_INC.MP3";
        picture = outcome.leaderIsMale ? "gui/back/failscreenmale.jpg" : "gui/back/failscreenfemale.jpg";
        return true;
    }
    if (outcome.won && (theCampaign == nullptr || theCampaign->isEmpty())) {
        music = "battle/MX_END_VCT.MP3";
        picture = "gui/back/winscreen.jpg";
        return true;
    }
    return false;
}

void returnFromGame(WWindow* parent, const String& message, bool fromSingle, bool fromTutorial) {
    if (theWorld != nullptr) {
        theWorld->singlePlayerSetup = 0;
        theWorld->editorOpen = 0;
    }
    if (parent == nullptr) return;
    FrontEndState& state = frontEndState();
    if (!state.pendingLoadPath.empty() && message.empty()) {
        // An empty screen closes the finished game's window before the load.
        new WWindow(parent, Rect());
        if (WWindowManager* manager = parent->windowManager()) manager->flushDeletes();
        const String path = state.pendingLoadPath;
        state.pendingLoadPath = String();
        loadSavedGame(parent, path, fromSingle, fromTutorial);
        return;
    }
    String music, picture;
    if (endScreenFor(music, picture)) {
        soundManager().playMusic(music, 1, 0);
        new WEndScreen(parent, picture, fromSingle, fromTutorial);
        missionOutcome().clear();
    } else {
        openReturnMenu(parent, fromSingle, fromTutorial);
    }
    if (!message.empty()) qelErrorBox(parent, message);
}
