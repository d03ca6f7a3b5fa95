/*
 * Puts the map screen's menu in the middle of its parent and turns its five buttons into modal
 * windows or a way out. The constructor holds a running encounter and notes in resumeEncounter_
 * whether the destructor has to start it again. Loading and leaving clear that flag before they
 * close the screen with kLeave, so the encounter stays held on the way out. A load passes its file
 * to the front end through pendingLoadPath, while Done and Escape close just the menu.
 */
#include "campaign/world_map_screen/WWorldMenu.h"

#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "engine/gui/WWindowManager.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/saveload/WSaveLoad.h"

namespace {

constexpr std::uint8_t kMenuEscapeCode = 11;

String worldMenuText(const char* key) { return Language::interfaceTexts.lookup(String(key)); }

}  // namespace

WWorldMenu::WWorldMenu(WCampaignWindow* screen, WWorldWindow* worldView, Client* client)
    : WPicture(screen, Point(0, 0), String("gui/back/menu")), worldView_(worldView), client_(client) {
    const Point at((screen->width() - width()) / 2, (screen->height() - height()) / 2);
    setRect(Rect(at.x, at.y, at.x + width(), at.y + height()));
    new WQELLargeText(this, Rect(83, 20, 232, 38), worldMenuText("mainMenu_menu"), 2);
    const std::int32_t bx = (width() - 240) / 2;
    const auto button = [this, bx](std::int32_t y, void (WWorldMenu::*action)(Event*), const char* key) {
        return new WQELButton(this, Point(bx, y), EventCallback(this, action), worldMenuText(key), WQELButton::kBig);
    };
    saveButton_ = button(100, &WWorldMenu::onSave, "gameMenu_saveGame");
    loadButton_ = button(150, &WWorldMenu::onLoad, "gameMenu_loadGame");
    optionsButton_ = button(200, &WWorldMenu::onOptions, "gameMenu_options");
    exitButton_ = button(250, &WWorldMenu::onExit, "gameMenu_exit");
    doneButton_ = button(300, &WWorldMenu::onDone, "gameMenu_done");
    const bool toughGuy = theCampaign != nullptr && theCampaign->toughGuy;
    // Asked before the encounter is held below, so the button reflects the view as the menu found
    // it: no saving while an encounter shows or in tough-guy mode.
    saveButton_->setEnabled(screen->isViewIdle() && !toughGuy);
    if (worldView_ != nullptr) resumeEncounter_ = worldView_->holdEncounter();
}

WWorldMenu::~WWorldMenu() {
    if (resumeEncounter_ && worldView_ != nullptr) worldView_->resumeEncounter();
}

// Null when the parent is no campaign window, which is why the callers test it before closing.
WCampaignWindow* WWorldMenu::screen() const { return dynamic_cast<WCampaignWindow*>(parent()); }

bool WWorldMenu::onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t) {
    // A window run over the menu (the options) passes on keys it does not
    // take: they must not close the menu beneath it.
    const WWindowManager* manager = windowManager();
    if (manager != nullptr && manager->topModal() != nullptr && manager->topModal() != this) return true;
    if (key == kMenuEscapeCode) tryClose(kClosed);
    return true;
}

void WWorldMenu::onSave(Event*) {
    // The button is disabled in this mode, but the handler is public and can be called without it,
    // so it refuses by itself.
    if (theCampaign != nullptr && theCampaign->toughGuy) {
        qelErrorBox(this, worldMenuText("toughguyError"));
        return;
    }
    (new WSaveLoad(parent(), true, nullptr, worldView_, client_))->execute();
}

void WWorldMenu::onLoad(Event*) {
    if (qelMessageBox(parent(), worldMenuText("menu_load"), qelbox::kOk | qelbox::kCancel) == qelbox::kCancel) return;
    auto* load = new WSaveLoad(parent(), false, nullptr, nullptr, client_);
    if (load->execute() != WSaveLoad::kResultOk) return;
    // The path has to be stored before the screen closes, because the front end looks for it once
    // the screen has returned kLeave.
    frontEndState().pendingLoadPath = load->path;
    resumeEncounter_ = false;
    if (WCampaignWindow* owner = screen()) owner->close(WCampaignWindow::kLeave);
}

void WWorldMenu::onOptions(Event*) { (new WOptionsWindow(parent()))->execute(); }

void WWorldMenu::onExit(Event*) {
    if (qelMessageBox(parent(), worldMenuText("menu_quit"), qelbox::kYes | qelbox::kNo) != qelbox::kYes) return;
    resumeEncounter_ = false;
    if (WCampaignWindow* owner = screen()) owner->tryClose(WCampaignWindow::kLeave);
}

void WWorldMenu::onDone(Event*) { tryClose(kClosed); }
