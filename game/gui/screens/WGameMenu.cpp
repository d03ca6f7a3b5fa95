/*
 * Builds the menu's column of buttons and passes each press on to the main window, which opens the
 * screens and shows the help. The constructor takes a pause level of the World, and both closing
 * and destruction give it back through one method. Whether saving and loading are allowed is
 * decided when the menu is built, and saving is checked once more on the press.
 */
#include "game/gui/screens/WGameMenu.h"

#include "campaign/Campaign.h"
#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "game/gui/screens/WGameMain.h"
#include "game/world/World.h"

namespace {

/// The buttons' big art is this wide; they stand centred in the menu.
constexpr std::int32_t kGameMenuButtonWidth = 240;
const Rect kGameMenuTitle(83, 20, 232, 38);
constexpr std::int32_t kGameMenuTitleCentred = 2;

String gameMenuText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

}  // namespace

// Returns the stored function by reference, so a caller can replace it; the one function is shared
// by every menu.
std::function<std::int32_t(WWindow* parent)>& WGameMenu::loadQuestion() {
    static std::function<std::int32_t(WWindow*)> question;
    return question;
}

WGameMenu::WGameMenu(WGameMain& main) : WPicture(&main, Point(0, 0), String(kBackground)), main_(main) {
    // Centres the column: a background 400 wide gives x = 80, leaving 80 on both sides of the 240
    // wide buttons.
    const std::int32_t x = (width() - kGameMenuButtonWidth) / 2;
    const auto button = [this, x](std::int32_t y, const char* key, void (WGameMenu::*handler)(ButtonPressEvent*)) {
        return new WQELButton(this, Point(x, y), EventCallback(this, handler), gameMenuText(key), WQELButton::kBig);
    };
    keysHelpButton = button(80, "gameMenu_keysHelp", &WGameMenu::onKeysHelp);
    saveButton = button(130, "gameMenu_saveGame", &WGameMenu::onSaveGame);
    // Evaluated once, here: the button does not follow later changes while the menu stays open.
    saveButton->setEnabled(main_.canSave());
    loadButton = button(180, "gameMenu_loadGame", &WGameMenu::onLoadGame);
    // Only a multiplayer World disables loading; with no World at all it stays enabled.
    loadButton->setEnabled(theWorld == nullptr || theWorld->multiplayer == 0);
    optionsButton = button(230, "gameMenu_options", &WGameMenu::onOptions);
    exitButton = button(280, "gameMenu_exit", &WGameMenu::onExit);
    doneButton = button(330, "gameMenu_done", &WGameMenu::onDone);
    new WQELLargeText(this, kGameMenuTitle, gameMenuText("mainMenu_menu"), kGameMenuTitleCentred);
    worldPause_.set(true);
}

// Covers a menu deleted without onClose, which would otherwise leave its pause level held.
WGameMenu::~WGameMenu() { releasePause(); }

void WGameMenu::onClose() {
    // The pause is given back before the base closes the window, while the members are certainly
    // still alive.
    releasePause();
    WPicture::onClose();
}

void WGameMenu::releasePause() { worldPause_.set(false); }

void WGameMenu::onKeysHelp(ButtonPressEvent*) { main_.showHelp(); }

void WGameMenu::onSaveGame(ButtonPressEvent*) {
    // The button is normally disabled then; a press that still arrives is refused aloud.
    if (theCampaign != nullptr && theCampaign->toughGuy && theWorld != nullptr && theWorld->isBunker == 0) {
        qelErrorBox(this, gameMenuText("toughguyError"));
        return;
    }
    main_.openSaveScreen();
}

void WGameMenu::onLoadGame(ButtonPressEvent*) {
    const auto& ask = loadQuestion();
    const std::int32_t answer =
        ask ? ask(&main_) : qelMessageBox(&main_, gameMenuText("menu_load"), qelbox::kOk | qelbox::kCancel);
    // Anything but the OK flag counts as a refusal, so the load screen needs a clear yes.
    if (answer != qelbox::kOk) return;
    main_.openLoadScreen();
}

void WGameMenu::onOptions(ButtonPressEvent*) { main_.openWindow(InGameWindow::kOptions); }
// Leaving is not done here: the press only opens the window that asks for confirmation.
void WGameMenu::onExit(ButtonPressEvent*) { main_.openWindow(InGameWindow::kQuitConfirm); }
void WGameMenu::onDone(ButtonPressEvent*) { main_.openWindow(InGameWindow::kGameView); }
