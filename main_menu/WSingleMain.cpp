/*
 * Runs two button menus, one for starting campaigns and saved games and one for starting
 * tutorials. Each constructor stacks its buttons from the top by their measured heights, and each
 * button's callback opens the next screen or starts a game. New screens go on the GUI root and not
 * inside the menu, since the menu is about to be replaced. Both menus share one key handler, which
 * leaves through the menu's own tryClose. Both campaign buttons go through beginCampaign, where
 * the campaign must load before the character selection opens.
 */
#include "main_menu/WSingleMain.h"

#include <memory>

#include "campaign/Campaign.h"
#include "common/DiscLocator.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELStatus.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WPicture.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/WCharacterSelection.h"
#include "main_menu/WEndScreen.h"
#include "main_menu/WMainMenu.h"

namespace {

constexpr const char* kStandardCampaign = "campaigns/qel.cam";
// Only the starting path handed to the file box; the campaign that gets loaded is the one the
// player picks there.
constexpr const char* kCustomCampaignName = "campaigns/.cam";

// Entry i here belongs to label i in kTutorialKeys and to handler onTutorial<i>, so a change of
// order must be made in all three places.
const char* const kTutorialMissions[WTutMain::kTutorialCount] = {
    "campaigns/missions/tutorials/tut1.mis",
    "campaigns/missions/tutorials/tut2a.mis",
    "campaigns/missions/tutorials/tut2b.mis",
    "campaigns/missions/tutorials/tut2c.mis",
};
const char* const kTutorialKeys[WTutMain::kTutorialCount] = {"demoMenu_tut1", "demoMenu_tut2a", "demoMenu_tut2b",
                                                             "demoMenu_tut2c"};

String singleMenuText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

// Without a registered GUI root the menu's own parent serves, so the new screen becomes a sibling
// of the menu and not its child.
WWindow* singleMenuRoot(WWindow* menu) {
    return frontEndState().guiRoot != nullptr ? frontEndState().guiRoot : menu->parent();
}

}  // namespace

// Returns true for every key, also for those it does nothing with, so the menus report all key
// presses as handled.
bool singleMenuKeyPress(WWindow* menu, std::uint8_t key, std::uint16_t modifiers) {
    if (key == WMainMenu::kEscapeKey) {
        // The call is virtual, so each menu opens its own predecessor. Both menus ignore the 16.
        menu->tryClose(16);
    } else if (key == WMainMenu::kQuickLoadKey ||
               (key == WMainMenu::kLetterL && (modifiers & WMainMenu::kAltHeld) != 0)) {
        const String path = quickSavePath();
        // Tested before loading so that a player without a quick save gets a message and keeps the
        // menu.
        if (fileManager().exists(path)) {
            loadSavedGame(singleMenuRoot(menu), path, false, false);
        } else {
            qelErrorBox(menu, singleMenuText("quickSave_noFile"));
        }
    }
    return true;
}

// ---- The single-player menu ----------------------------------------------------------

WSingleMain::WSingleMain(WWindow* parent) : WWindow(parent, Rect(0, 0, WMainMenu::kWidth, WMainMenu::kHeight)) {
    new WPicture(this, Point(0, 0), String("gui/back/title_screen.jpg"));
    // The next row starts at y plus the button's height plus the gap: a 30 pixel button at 200
    // with a gap of 10 puts the next one at 240. Rows therefore stay apart whatever height a
    // button has.
    std::int32_t y = WMainMenu::kFirstRowY;
    tutorials_ = addTitleMenuButton(this, y, EventCallback(this, &WSingleMain::onTutorials),
                                    singleMenuText("demoMenu_tutorials"));
    y += tutorials_->height() + WMainMenu::kRowGap;
    newCampaign_ =
        addTitleMenuButton(this, y, EventCallback(this, &WSingleMain::onNewCampaign), singleMenuText("mainMenu_new"));
    y += newCampaign_->height() + WMainMenu::kRowGap;
    // A campaign made in the campaign editor is played through this row.
    customCampaign_ = addTitleMenuButton(this, y, EventCallback(this, &WSingleMain::onCustomCampaign),
                                         singleMenuText("singleMenu_custom"));
    y += customCampaign_->height() + WMainMenu::kRowGap;
    load_ = addTitleMenuButton(this, y, EventCallback(this, &WSingleMain::onLoadGame), singleMenuText("mainMenu_load"));
    y += load_->height() + WMainMenu::kRowGap;
    back_ = addTitleMenuButton(this, y, EventCallback(this, &WWindow::closeCancel), singleMenuText("singleMenu_back"));
    focus();
}

WSingleMain::~WSingleMain() = default;

void WSingleMain::tryClose(std::int32_t result) {
    (void)result;
    // When canClose refuses, nothing happens and the menu stays as it is.
    if (canClose()) new WMainMenu(singleMenuRoot(this));
}

bool WSingleMain::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    return singleMenuKeyPress(this, key, modifiers);
}

void WSingleMain::onTutorials(Event* event) {
    (void)event;
    new WTutMain(singleMenuRoot(this));
}

// False covers both a missing campaign object and a failed load; the callers show the same error
// box for either.
bool WSingleMain::beginCampaign(const String& path) {
    if (theCampaign == nullptr) return false;
    bool loaded = false;
    {
        // The inner block ends the wait screen's life before the character selection or a caller's
        // error box opens.
        const std::unique_ptr<WQELStatus> waitScreen = std::make_unique<WQELStatus>(this);
        loaded = theCampaign->load(path, waitScreen.get(), false, false, true);
    }
    if (!loaded) return false;
    theCampaign->beginNewGame();
    new WCharacterSelection(singleMenuRoot(this));
    return true;
}

void WSingleMain::onNewCampaign(Event* event) {
    (void)event;
    if (!beginCampaign(String(kStandardCampaign))) qelErrorBox(this, String("campaign_nostandard"));
}

void WSingleMain::onCustomCampaign(Event* event) {
    (void)event;
    String path(kCustomCampaignName);
    // Cancelling the file box is no error, so it ends without a message.
    if (!openFileBox(this, path, String("Select Custom Campaign"))) return;
    // Its saved games name the campaign by its place in the data folders: one
    // chosen elsewhere could be played but never loaded again.
    const String refusal = Campaign::refusedCampaignName(path);
    if (!refusal.empty()) {
        qelErrorBox(this, refusal);
        return;
    }
    // Done only after the refusal test, which needs the path as the player chose it.
    path = Campaign::placeInDataFolders(path);
    if (!beginCampaign(path)) qelErrorBox(this, String("campaign_failedcustom"));
}

void WSingleMain::onLoadGame(Event* event) {
    (void)event;
    auto* screen = new WSaveLoad(this, false, nullptr, nullptr, nullptr);
    if (screen->execute() != WSaveLoad::kResultOk) return;
    // The path is read after execute has returned, so the screen object must outlive its modal
    // loop.
    loadSavedGame(singleMenuRoot(this), screen->path, true, false);
}

// ---- The tutorial menu ---------------------------------------------------------------

String WTutMain::missionPath(std::int32_t index) {
    // Indices 0 to 3 pass; -1 or 4 gives an empty path, which playTutorial takes as nothing to
    // start.
    if (index < 0 || index >= kTutorialCount) return String();
    return String(kTutorialMissions[index]);
}

WTutMain::WTutMain(WWindow* parent) : WWindow(parent, Rect(0, 0, WMainMenu::kWidth, WMainMenu::kHeight)) {
    new WPicture(this, Point(0, 0), String("gui/back/title_screen.jpg"));
    // The handlers are told no index, so each row has its own, placed at the row's position in the
    // tables.
    const EventCallback presses[kTutorialCount] = {
        EventCallback(this, &WTutMain::onTutorial0), EventCallback(this, &WTutMain::onTutorial1),
        EventCallback(this, &WTutMain::onTutorial2), EventCallback(this, &WTutMain::onTutorial3)};
    std::int32_t y = WMainMenu::kFirstRowY;
    for (std::int32_t i = 0; i < kTutorialCount; ++i) {
        tutorials_[i] = addTitleMenuButton(this, y, presses[i], singleMenuText(kTutorialKeys[i]));
        y += tutorials_[i]->height() + WMainMenu::kRowGap;
    }
    back_ = addTitleMenuButton(this, y, EventCallback(this, &WWindow::closeCancel), singleMenuText("genericGui_back"));
    focus();
}

WTutMain::~WTutMain() = default;

void WTutMain::tryClose(std::int32_t result) {
    (void)result;
    if (canClose()) new WSingleMain(singleMenuRoot(this));
}

bool WTutMain::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    return singleMenuKeyPress(this, key, modifiers);
}

void WTutMain::playTutorial(std::int32_t index) {
    const String path = missionPath(index);
    if (path.empty()) return;
    String name;
    FileManager::splitPath(path, nullptr, &name, nullptr);
    // When the disc check fails, the menu simply stays.
    if (!DiscLocator::requireDisc(this, name, false)) return;
    // The game replaces this menu; the root outlives it.
    WWindow* root = singleMenuRoot(this);
    // From here on only locals are used, because this menu may be gone when the game returns.
    const String message = playFrontEndMission(path, root);
    returnFromGame(root, message, false, true);
}

void WTutMain::onTutorial0(Event* event) {
    (void)event;
    playTutorial(0);
}
void WTutMain::onTutorial1(Event* event) {
    (void)event;
    playTutorial(1);
}
void WTutMain::onTutorial2(Event* event) {
    (void)event;
    playTutorial(2);
}
void WTutMain::onTutorial3(Event* event) {
    (void)event;
    playTutorial(3);
}
