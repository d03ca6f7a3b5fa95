#include "game/gui/screens/WGameMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "campaign/Campaign.h"
#include "common/CommandLine.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/MissionOutcome.h"
#include "common/Options.h"
#include "common/TriggerActionState.h"
#include "common/WQELMessageBox.h"
#include "engine/display/Display.h"
#include "engine/file/LogStream.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"
#include "engine/window/Region.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/map/WEntityList.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/InGameSizes.h"
#include "game/gui/screens/KeyBindings.h"
#include "game/gui/screens/WActorProfile.h"
#include "game/gui/screens/WBarter.h"
#include "game/gui/screens/WChat.h"
#include "game/gui/screens/WEndCombat.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMenu.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WLoot.h"
#include "game/gui/screens/WMessageDisplay.h"
#include "game/gui/screens/WMovieWindow.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WPauseWin.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/gui/screens/WSpeech.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/gui/screens/WSteal.h"
#include "game/gui/screens/WTalVorn.h"
#include "game/viewer/WKavdex.h"
#include "game/world/CampaignServices.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"
#include "game/world/WorldPauseHolder.h"
#include "script/TriggerManager.h"
#include "script/WLiveTriggerMenu.h"

namespace {

WGameMain*& currentGameMain() {
    static WGameMain* window = nullptr;
    return window;
}

/// The loot window's cancel-mode order, queued as the loot window is left.
constexpr std::uint8_t kCancelModeOpcode = 33;
/// Yes and no of the game's message box.
constexpr std::int32_t kYes = 1;
constexpr std::int32_t kYesNo = 1 | 2;
/// The clock's top centre strip.
Rect clockRect(std::int32_t width) { return Rect(width / 2 - 140, 30, width / 2 + 140, 50); }

/// Keys the game window handles before the bindings.
constexpr std::uint8_t kReturnKey = 10;
constexpr std::uint8_t kGraveKey = 96;
constexpr std::uint8_t kLetterA = 65;
constexpr std::uint8_t kLetterE = 69;
constexpr std::uint8_t kLetterF = 70;
constexpr std::uint8_t kLetterG = 71;
constexpr std::uint8_t kLetterL = 76;
constexpr std::uint8_t kLetterM = 77;
constexpr std::uint8_t kLetterQ = 81;
constexpr std::uint8_t kLetterT = 84;
constexpr std::uint8_t kLetterW = 87;
constexpr std::uint8_t kLetterZ = 90;
// Ctrl+F2, Ctrl+F3 and Ctrl+F4: the developer's live trigger, variable and entity views.
constexpr std::uint8_t kLiveTriggersKey = 130;
constexpr std::uint8_t kLiveVariablesKey = 131;
constexpr std::uint8_t kEntityListKey = 132;
/// Alt+F10: the replay files are written now.
constexpr std::uint8_t kReplayKey = 138;
/// The wrist computer's map page.
constexpr std::int32_t kWristMapPage = 3;
/// The message display's strip at the top of the world view.
constexpr std::int32_t kMessageDisplayHeight = 155;

String interfaceTextOf(const char* key) { return Language::interfaceTexts.lookup(String(key)); }

/// A screen of one member, opened for the selected one.
bool isMemberScreen(std::int32_t id) {
    return id == InGameWindow::kSquadEquip || id == InGameWindow::kCharacter || id == InGameWindow::kSkillChooser;
}

bool needsUnit(std::int32_t id) {
    return id == InGameWindow::kSquadEquip || id == InGameWindow::kCharacter || id == InGameWindow::kLoot ||
           id == InGameWindow::kSteal;
}

}  // namespace

InGameScreenFactories& inGameScreenFactories() {
    static InGameScreenFactories factories;
    return factories;
}

WGameMain* WGameMain::current() { return currentGameMain(); }

std::function<std::int32_t(WSaveLoad& screen)>& WGameMain::saveLoadRun() {
    // Empty: the screen's own modal loop.
    static std::function<std::int32_t(WSaveLoad&)> run;
    return run;
}

std::int32_t WGameMain::runSaveLoadScreen(WSaveLoad& screen) {
    const auto& run = saveLoadRun();
    return run ? run(screen) : screen.execute();
}

std::function<std::int32_t(WWindow* parent)>& WGameMain::quitQuestion() {
    // Empty: the game's message box asks.
    static std::function<std::int32_t(WWindow*)> question;
    return question;
}

WGameMain::WGameMain(WWindow* parent, Client& owner)
    : WWindow(parent, parent != nullptr ? Rect(0, 0, parent->width(), parent->height()) : Rect()),
      ClientWindow(owner),
      client(owner) {
    centreInParent();
    loadKeyBindings();
    endGameTimer.callback = EventCallback(this, &WGameMain::closeAfterMultiplayerEnd);
    exitTimer.callback = EventCallback(this, &WGameMain::onExitTimer);
    movieTimer.callback = EventCallback(this, &WGameMain::playQueuedMovies);
    clockTimer.callback = EventCallback(this, &WGameMain::updateClockText);
    currentGameMain() = this;
    if (theWorld != nullptr) theWorld->handler = this;
    client.setGameMainWindow(this);

    const std::int32_t w = width();
    const std::int32_t h = height();
    worldView = new WGameWorld(this, client, viewRect(Point(w, h)));
    gameBar = new WGameBar(this, client, Rect((w - 800) / 2, h - WGameBar::kHeight, (w - 800) / 2 + 800, h));
    focus();
    messageDisplay = new WMessageDisplay(worldView, Rect(0, 0, w, 0));
    new WEndCombat(worldView, client);
    messageDisplay->hide();
    windowId = kGameView;

    // A saved game resumes where its view was; a fresh mission opens on the viewer's start.
    if (!saveGameMode) startViewPending_ = !worldView->centreOnStart();
    prepareWristComputer();
    inputBlocked = false;
    quickSaveCooldown.start(100, false);
    clockTimer.start(100, true);
    clockText = new WText(this, clockRect(w), String(), 2);
    if (style() != nullptr && style()->font_large != nullptr) clockText->setFont(style()->font_large);
    clockText->hide();
    gameBar->messageList()->setText(client.chatLog, WTextList::kAppendInPlace);
    createStatusIcons();
    onParentResized(Point(w, h));
}

WGameMain::~WGameMain() {
    if (currentGameMain() == this) currentGameMain() = nullptr;
    if (!runEnded_ && client.gameMainWindow() == this) client.setGameMainWindow(nullptr);
    if (theWorld != nullptr && theWorld->handler == this) theWorld->handler = nullptr;
    // The mission's World goes with its window; the new one has no handler.
    World::recreate();
    placements.clear();
    clockTimer.stop();
    movieTimer.stop();
    exitTimer.stop();
    endGameTimer.stop();
    quickSaveCooldown.stop();
}

std::int32_t WGameMain::run() {
    const std::int32_t result = execute();
    if (client.gameMainWindow() == this) client.setGameMainWindow(nullptr);
    // The client may go before this window is deleted: texts the World posts
    // meanwhile (the next mission's clean-up) must not reach it.
    if (theWorld != nullptr && theWorld->handler == this) theWorld->handler = nullptr;
    beforeFrame = nullptr;
    runEnded_ = true;
    return result;
}

Rect WGameMain::viewRect(const Point& size) const {
    const std::int32_t bar = gameBar != nullptr ? gameBar->height() : WGameBar::kHeight;
    return Rect(0, 0, size.x, size.y - bar);
}

// ---- The dispatcher -----------------------------------------------------------------

void WGameMain::openWindow(std::int32_t id) {
    if (windowId == kLoot) {
        const EntityHandle unit = worldView->firstSelectedUnit();
        client.queueSimpleCommand(unit, kCancelModeOpcode);
    }
    std::vector<WindowPlacement> kept;
    for (const WindowPlacement& entry : placements) {
        // A kept list that has gone since leaves no entry behind.
        if (entry.keepOpen) {
            if (entry.window != nullptr) kept.push_back(entry);
        } else if (entry.window != nullptr) {
            entry.window->close(16);
        }
    }
    placements = std::move(kept);
    clearScreenPointers();
    // A member looked at out of turn is shown only by the screen it was picked on.
    worldView->stopViewing();
    if (windowId == kPause) pauseWindowPause_.set(false);
    // The screens before are closed: none holds the selection while the
    // member the new one is for is chosen.
    windowId = kGameView;
    const EntityHandle unit = isMemberScreen(id) ? memberForScreen() : worldView->firstSelectedUnit();
    windowId = id;
    if (!createScreens(id, unit)) windowId = kGameView;
    // A window the game opens lies over the windows on the root (the
    // profiler): opened beneath one, its buttons would be hidden.
    if (windowId != kGameView && windowManager() != nullptr) windowManager()->raiseBranchOf(this);
    if (id == kQuitConfirm) askQuit();
    arrangeGameWindows();
    // The view heard no pointer while screens lay over it: what it last saw
    // under the pointer (the trader a talk began with) is not there now, and
    // the next click must not act on it.
    worldView->hoveredEntity = EntityHandle();
    pickUnderPointer();
}

EntityHandle WGameMain::memberForScreen() {
    const EntityHandle selected = worldView->firstSelectedUnit();
    if (liveEntity(selected) != nullptr) return selected;
    Player* viewer = worldView->getPlayer();
    if (viewer == nullptr) return selected;
    const EntityHandle first = viewer->getMemberHandle(0);
    if (liveEntity(first) == nullptr) return selected;
    worldView->selectUnit(first, true);
    // Out of turn the member is only looked at, not selected: the sheet still shows it.
    return first;
}

void WGameMain::pickUnderPointer() {
    const WWindowManager* manager = windowManager();
    if (manager == nullptr || !manager->mousePositionKnown()) return;
    const Point origin = worldView->screenOrigin();
    const Point& mouse = manager->mousePosition();
    worldView->pickAt(Point(mouse.x - origin.x, mouse.y - origin.y));
}

void WGameMain::toggleWindow(std::int32_t id) { openWindow(id == windowId ? kGameView : id); }

bool WGameMain::createScreens(std::int32_t id, EntityHandle unit) {
    using namespace ingamesize;
    if (needsUnit(id) && liveEntity(unit) == nullptr) return false;
    switch (id) {
        case kSquadEquip:
            squadEquip = new WSquadEquip(this, client);
            place(squadEquip, 0, 0, 0, 2);
            break;
        case kGameMenu:
            place(new WGameMenu(*this), 0, 0, 2, 2);
            break;
        case kCharacter:
            if (const auto& factory = inGameScreenFactories().character) {
                character = factory(this, unit, 2);
                place(character, 0, 0, 2, 2);
            }
            break;
        case kLoot:
        case kSteal: {
            squadEquip = new WSquadEquip(this, client);
            place(squadEquip, 0, 0, 0, 2);
            WWindow* other = nullptr;
            if (id == kLoot)
                other = loot = new WLoot(this, client);
            else
                other = steal = new WSteal(this, client);
            place(other, 0, 0, 1, 2);
            break;
        }
        case kBarter:
        case kGamble: {
            const std::uint8_t mode = id == kGamble ? 1 : 0;
            BarterParties parties;
            if (tradeOpening_.pending) {
                parties = BarterParties{tradeOpening_.character, tradeOpening_.trader};
                pendingBarterItem = tradeOpening_.item;
                tradeOpening_ = TradeOpening();
            }
            squadEquip = new WSquadEquip(this, client);
            place(squadEquip, 0, 0, 0, 2);
            // The table's offer button lies over the screen's Done; the table's own Done ends the trade.
            squadEquip->doneButton->hide();
            barter = new WBarter(this, client, mode, parties);
            place(barter, 0, 0, 1, 2);
            barterTable = new WBarterTable(this, client, mode, parties);
            place(barterTable, 190, 180, 0, kColumnAnchor);
            break;
        }
        case kRecruit:
            if (const auto& factory = inGameScreenFactories().recruit) {
                recruit = factory(this, client, worldView, recruiter);
                place(recruit, 0, 0, 2, 100);
            }
            break;
        case kOptions:
            options = new WOptionsWindow(this);
            // The World takes the new match settings on a tick, so a replay sees them too.
            options->sendGameSettings = [this](const GameSettings& settings) {
                if (client.server != nullptr) client.server->queueGameSettings(settings);
            };
            place(options, 0, 0, 2, 100);
            break;
        case kSkillChooser:
            skillChooser = new WTalVorn(this, *worldView);
            place(skillChooser, 0, 0, 1, 2);
            break;
        case kWristComputer:
            kavdex = new WKavdexScreen(this);
            place(kavdex, 0, 0, 2, 2);
            break;
        case kSpeech:
            speech = new WSpeech(this);
            // As wide as the screen, over the whole bar.
            place(speech, 0, 0, 2, 1);
            break;
        case kPause:
            pauseWindow = new WPauseWin(this);
            place(pauseWindow, 0, 0, 2, 2);
            pauseWindowPause_.set(true);
            break;
        case kPlayerList: {
            const bool waiting = !client.started;
            playerList = new WPlayerList(this, waiting, client);
            place(playerList, 0, 0, 2, 2, waiting);
            break;
        }
        default:
            break;
    }
    return true;
}

void WGameMain::place(WWindow* window, std::int32_t dx, std::int32_t dy, std::int32_t hAnchor, std::int32_t vAnchor,
                      bool keepOpen) {
    if (window == nullptr) return;
    placements.push_back(WindowPlacement{window, dx, dy, hAnchor, vAnchor, keepOpen});
}

template <class Visit>
void WGameMain::forEachScreen(Visit visit) {
    visit(squadEquip);
    visit(loot);
    visit(steal);
    visit(skillChooser);
    visit(kavdex);
    visit(pauseWindow);
    visit(barter);
    visit(barterTable);
    visit(speech);
    visit(options);
    visit(recruit);
    visit(character);
}

void WGameMain::clearScreenPointers() {
    forEachScreen([](auto*& screen) { screen = nullptr; });
}

void WGameMain::askQuit() {
    // A yes may replace the World: the pause goes back only to the one it stopped.
    WorldPauseHolder pause;
    pause.set(true);
    const auto& ask = quitQuestion();
    const std::int32_t answer =
        ask ? ask(this) : qelMessageBox(this, interfaceTextOf("menu_quit"), kYesNo, Point(0, -64));
    if (answer == kYes) {
        client.leaveGame();
        openTitleMenu();
    }
    pause.set(false);
    windowId = kGameView;
}

void WGameMain::openSaveScreen() {
    if (theWorld == nullptr || theWorld->multiplayer != 0) return;
    if (refusesSaveDuringTrade()) return;
    if (theCampaign != nullptr && theCampaign->toughGuy && theWorld->isBunker == 0) {
        qelErrorBox(this, interfaceTextOf("toughguyError"));
        return;
    }
    // Over this window (the screen centres itself in it): beside it, on the
    // front end's root, which holds one screen at a time, it would replace
    // the game it was to save.
    runSaveLoadScreen(*new WSaveLoad(this, true, worldView, nullptr, &client));
}

bool WGameMain::refusesSaveDuringTrade() {
    // The offer tables hold items outside every inventory: a game saved now would keep them there.
    if (barterTable == nullptr) return false;
    qelErrorBox(this, interfaceTextOf("save_duringTrade"));
    return true;
}

void WGameMain::openLoadScreen() {
    if (theWorld == nullptr || theWorld->multiplayer != 0) return;
    auto* screen = new WSaveLoad(this, false, nullptr, nullptr, &client);
    if (runSaveLoadScreen(*screen) != WSaveLoad::kResultOk) return;
    frontEndState().pendingLoadPath = screen->path;
    tryClose(16);
}

void WGameMain::arrangeGameWindows() {
    const std::int32_t w = width();
    const std::int32_t h = height();
    const std::int32_t bar = gameBar->height();
    Region free;
    free.addRect(Rect(0, 0, w, h - bar));
    for (const WindowPlacement& entry : placements) {
        if (entry.window == nullptr) continue;
        const std::int32_t ww = entry.window->width();
        const std::int32_t wh = entry.window->height();
        std::int32_t x = 0;
        switch (entry.hAnchor) {
            case 0:
                x = w / 2 - 400;
                break;
            case 1:
                x = w / 2 + 400 - ww;
                break;
            case 2:
                x = (w - ww) / 2;
                break;
            default:
                break;
        }
        std::int32_t y = 0;
        switch (entry.vAnchor) {
            case 1:
                y = h - wh;
                break;
            case 2:
                y = (h - bar - wh) / 2;
                break;
            case 100:
                y = (h - wh) / 2;
                break;
            case kColumnAnchor:
                y = (h - bar - 472) / 2;
                break;
            default:
                break;
        }
        const Rect placed(x + entry.dx, y + entry.dy, x + entry.dx + ww, y + entry.dy + wh);
        entry.window->setRect(placed);
        free.subtractRect(placed);
    }
    if (free.empty()) {
        worldView->hide();
    } else {
        worldView->show();
        worldView->setRect(Rect(0, 0, w, h - bar));
    }
    // The icons an opened window covers hide; those it left bare come back.
    layoutStatusIcons();
}

void WGameMain::showPlayerList(bool show) {
    if (show) {
        if (playerList != nullptr) return;
        playerList = new WPlayerList(this, !client.started, client);
        const Rect view = worldView->rect();
        playerList->moveTo(Point(view.left + (view.width() - playerList->width()) / 2,
                                 view.top + (view.height() - playerList->height()) / 2));
        return;
    }
    if (playerList == nullptr) return;
    WPlayerList* list = playerList;
    playerList = nullptr;
    list->tryClose(16);
}

void WGameMain::removeChild(WWindow* child) {
    if (child != nullptr && child == speech) releaseSpeechPartner();
    // A screen that closes itself (the character window's Done) leaves no pointer behind.
    forEachScreen([child](auto*& screen) {
        if (screen != nullptr && screen == child) screen = nullptr;
    });
    for (WindowPlacement& entry : placements)
        if (entry.window == child) entry.window = nullptr;
    if (child == playerList) playerList = nullptr;
    // The list id 14 stands for has gone (hidden at the start, the scores key
    // released): the game view is current again, or no unit could be
    // selected under a list nobody sees.
    if (windowId == kPlayerList && dynamic_cast<WPlayerList*>(child) != nullptr) windowId = kGameView;
    if (child == framesBox) framesBox = nullptr;
    WWindow::removeChild(child);
}

// ---- Frames and input -----------------------------------------------------------------

void WGameMain::tick() {
    // No window runs the client's tick but this one: the game advances with its frames.
    if (!beforeFrame || beforeFrame()) client.tick();
    askPendingCounts();
    updateStatusIcons();
    // The squads spawn once the client has started: the opening view waits for them, up to the first tick run.
    if (startViewPending_)
        startViewPending_ = theWorld != nullptr && theWorld->tickCount <= 1 && !worldView->centreOnStart();
    // A key released while another window had the focus stops its scroll too;
    // an unbound key (0) is never down.
    for (std::size_t slot = 0; slot < 4; ++slot)
        if (scrollKeys[slot] == 0 || !isKeyDown(scrollKeys[slot])) setKeyScroll(slot, false);
    const WWindowManager* manager = windowManager();
    if (itemDragActive != 0) {
        // The dragged item's cell holds the pointer, so the view hears no
        // move: its pick follows the pointer here, and the view's own tick,
        // which comes after ours, finds what a drop would land on.
        pickUnderPointer();
        return;
    }
    // Before the pointer's first event its place is not known (-1, -1): a
    // user who has not touched the mouse sees no scroll to the corner.
    const Point& mouse = mousePos();
    const bool known = mouse.x >= 0 && mouse.y >= 0;
    // The screen edges scroll only in full screen: in a window the pointer leaves instead.
    const Display* display = manager != nullptr ? manager->display() : nullptr;
    if (display != nullptr && display->isFullscreen()) {
        worldView->setEdgeScrollLeft(known && mouse.x == 0);
        worldView->setEdgeScrollUp(known && mouse.y == 0);
        worldView->setEdgeScrollRight(known && mouse.x >= width() - 1);
        worldView->setEdgeScrollDown(known && mouse.y >= height() - 1);
    }
    // A window over the view (the entity list) took the pointer's moves: once
    // the pointer rests on the view again, the label names what lies under it.
    if (known && !worldView->isBandDragging() && deepestChildAt(mouse) == worldView) pickUnderPointer();
    showFrameCursor();
}

void WGameMain::showFrameCursor() {
    // The pointer's look follows the frame, not only the mouse: an edge
    // scroll shows its arrow, and a resting pointer over the view follows
    // what the world changed under it.
    if (cursor() != nullptr) setCursor(nullptr);
    if (Cursor* arrow = worldView->edgeScrollCursor()) {
        setCursor(arrow);
        worldView->setCursor(nullptr);
        return;
    }
    const Point& mouse = mousePos();
    if (mouse.x >= 0 && mouse.y >= 0 && deepestChildAt(mouse) == worldView) worldView->updateCursor();
}

void WGameMain::setKeyScroll(std::size_t slot, bool on) {
    switch (slot) {
        case 0:
            worldView->setKeyScrollUp(on);
            break;
        case 1:
            worldView->setKeyScrollDown(on);
            break;
        case 2:
            worldView->setKeyScrollLeft(on);
            break;
        default:
            worldView->setKeyScrollRight(on);
            break;
    }
}

bool WGameMain::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    // A held key's repeats would switch a hold action on again and again.
    if (inputBlocked || (modifiers & keymod::kAutoRepeat) != 0) return true;
    if (runFixedKey(key, modifiers)) return true;
    if (runDeveloperKey(key, modifiers)) return true;
    // The character screen takes its own accept and escape keys: they decide whether its changes are kept.
    if (windowId == kCharacter && this->character != nullptr && (key == kReturnKey || key == controls::kEscapeKey) &&
        this->character->onKeyPress(key, character, modifiers))
        return true;
    if (key == kReturnKey) {
        if (windowId == kCharacter) {
            finishCharacterScreen(true);
            return true;
        }
        if (windowId != kGameView && windowId != kPlayerList) {
            openWindow(kGameView);
            return true;
        }
    } else if (key == controls::kEscapeKey) {
        if (windowId == kCharacter && this->character != nullptr) {
            finishCharacterScreen(false);
            return true;
        }
        // The options' Escape is their Cancel: closed unasked, their changes
        // would stay unsent. It goes back to the game view, not to the menu
        // their buttons go to.
        if (windowId == kOptions && options != nullptr) options->undoChanges();
        if (windowId != kGameView) {
            openWindow(kGameView);
            return true;
        }
    }
    const String action = keyBindings.lookup(bindingKeyString(key, modifiers));
    if (!action.empty()) {
        keyInAction_ = key;
        runKeyAction(action);
        keyInAction_ = 0;
    }
    return true;
}

bool WGameMain::runFixedKey(std::uint8_t key, std::uint16_t modifiers) {
    const bool control = (modifiers & keymod::kControl) != 0;
    const bool alt = (modifiers & keymod::kAlt) != 0;
    switch (key) {
        case kLetterA:
            if (!alt) return false;
            // The developer's view of the possessed character's AI; the game goes on under it.
            new WActorProfile(this);
            return true;
        case kLetterE:
            // The listings go to the log and the key still runs its binding.
            if (theWorld != nullptr) theWorld->printEntities();
            return false;
        case kLetterL:
            if (theWorld != nullptr) theWorld->printLeakedEntities();
            return false;
        case kGraveKey:
            return true;
        case kLetterF:
            if (!control) return false;
            toggleFramesBox();
            return true;
        case kLetterM:
            if (!control) return false;
            client.developerToggle = !client.developerToggle;
            return true;
        case kLetterT:
            if (!control) return false;
            client.worldViewToggle = !client.worldViewToggle;
            return true;
        case kLiveTriggersKey:
        case kLiveVariablesKey:
            if (!control) return false;
            // Children, not modal: the game goes on while they watch it.
            if (key == kLiveTriggersKey) {
                new WLiveTriggerMenu(this);
            } else {
                new WLiveVarMenu(this);
            }
            return true;
        case kEntityListKey: {
            if (!control) return false;
            // Over the whole window, which is as tall as the list: on the view
            // above the bar its title and filters would lie off the screen.
            // The view it keeps a pointer to is a sibling and goes with it.
            auto* list = new WEntityList(this, worldView);
            list->centreInParent();
            list->setFilter(WEntityList::Bound);
            return true;
        }
        case kReplayKey:
            if (!alt) return false;
            client.saveLastReplay();
            return true;
        default:
            return false;
    }
}

bool WGameMain::runDeveloperKey(std::uint8_t key, std::uint16_t modifiers) {
    if (!startState().cheatsEnabled || (modifiers & keymod::kControl) == 0) return false;
    if (theWorld != nullptr && theWorld->multiplayer != 0) return false;
    DeveloperClickModes& modes = developerClickModes();
    switch (key) {
        case kLetterA:
            modes.possessPending = 1;
            showBarText(String("** Possess Actor **"));
            return true;
        case kLetterW:
            modes.warpPending = 1;
            showBarText(String("** Warp Selected Actors **"));
            return true;
        case kLetterG:
            toggleGodMode();
            return true;
        case kLetterQ:
            // The campaign's stock, not the World: the game and its replay are untouched.
            if (theCampaign != nullptr) {
                for (const QuarterMasterRow& row : theCampaign->quarterMasterRows)
                    theCampaign->addQuarterMasterItems(row.tag, row.count);
                for (std::int32_t& count : theCampaign->stockCounts) count = 9999;
            }
            return true;
        case kLetterZ:
            if (worldView->getPlayer() == nullptr || !CampaignServices::get().isRunning()) return false;
            exitToWorldMap();
            return true;
        default:
            return false;
    }
}

void WGameMain::finishCharacterScreen(bool done) {
    const auto& finish = inGameScreenFactories().finishCharacter;
    if (finish && character != nullptr) {
        finish(character, done);
    } else {
        openWindow(kGameView);
    }
}

void WGameMain::toggleFramesBox() {
    if (framesBox == nullptr) {
        framesBox = new WFPSBox(this);
        // Bottom left: in its own corner, bottom right, it would cover the bar's menu button.
        framesBox->moveTo(Point(0, height() - framesBox->height()));
    } else if (framesBox->isVisible()) {
        framesBox->hide();
    } else {
        framesBox->show();
    }
}

void WGameMain::openChatBar(bool team, bool whisper) {
    // The window id stays: the game goes on under the bar. One bar at a time:
    // a chat key reaches the game only once an open bar has stopped editing.
    for (const WindowPlacement& entry : placements)
        if (auto* open = dynamic_cast<WChat*>(entry.window)) open->close(16);
    auto* bar = new WChat(this, team, whisper, client, *worldView);
    bar->openingKey = keyInAction_;
    place(bar, 0, -128, 2, 1);
    arrangeGameWindows();
}

void WGameMain::showBarText(const String& text) { gameBar->addMessage(text, false); }

bool WGameMain::onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    if ((modifiers & keymod::kAutoRepeat) != 0) return true;
    const String keyText = bindingKeyString(key, modifiers);
    if (keyText.empty()) return true;
    const String action = keyBindings.lookup(keyText);
    if (!action.empty()) endKeyAction(action);
    return true;
}

void WGameMain::loadKeyBindings() {
    keyBindings.clear();
    keyBindings.Load(Options::instance().keyBindings);
    if (keyBindings.empty()) keyBindings.Load(String("keys.cfg"));
    scrollKeys = findScrollKeys(keyBindings);
}

namespace {

/// The scroll actions in the world view's slot order: up, down, left, right.
std::int32_t scrollSlotOf(const String& action) {
    static const char* const names[4] = {"scrollUp", "scrollDown", "scrollLeft", "scrollRight"};
    for (std::int32_t slot = 0; slot < 4; ++slot)
        if (action == names[slot]) return slot;
    return -1;
}

/// The index of the name in a numbered family ("select1" .. "select6"), or -1.
std::int32_t numberedActionIndex(const String& action, const char* stem, std::int32_t count) {
    for (std::int32_t index = 0; index < count; ++index) {
        String name;
        name.format("%s%d", stem, index + 1);
        if (action == name) return index;
    }
    return -1;
}

}  // namespace

std::function<void(const String& action)>& WGameMain::keyActionHeard() {
    static std::function<void(const String& action)> heard;
    return heard;
}

void WGameMain::runKeyAction(const String& action) {
    if (keyActionHeard()) keyActionHeard()(action);
    const bool multiplayerGame = theWorld != nullptr && theWorld->multiplayer != 0;
    if (const std::int32_t slot = scrollSlotOf(action); slot >= 0) {
        setKeyScroll(static_cast<std::size_t>(slot), true);
        return;
    }
    static const char* const skillOrder[8] = {"sneak",    "lockpick", "steal",   "traps",
                                              "firstAid", "doctor",   "science", "repair"};
    for (std::int32_t index = 0; index < 8; ++index) {
        if (action != skillOrder[index]) continue;
        worldView->selectSkill(index);
        return;
    }
    if (const std::int32_t index = numberedActionIndex(action, "select", 6); index >= 0) {
        worldView->selectSquadSlot(index, true);
    } else if (const std::int32_t added = numberedActionIndex(action, "modSelect", 6); added >= 0) {
        worldView->selectSquadSlot(added, false);
    } else if (const std::int32_t stored = numberedActionIndex(action, "setGroup", 5); stored >= 0) {
        worldView->storeGroup(stored);
    } else if (const std::int32_t recalled = numberedActionIndex(action, "recallGroup", 5); recalled >= 0) {
        worldView->recallGroup(recalled);
    } else if (action == "selectAll") {
        worldView->selectAll();
    } else if (action == "pause") {
        if (theWorld != nullptr && !multiplayerGame) toggleWindow(kPause);
    } else if (action == "characterEndTurn/stop") {
        if (theWorld != nullptr && theWorld->turnMode == 0) {
            worldView->orderStop();
        } else {
            endTurn(false);
        }
    } else if (action == "squadEndTurn") {
        endTurn(true);
    } else if (action == "cycleMembers") {
        cycleMembers();
    } else if (action == "reload") {
        reloadWeapons();
    } else if (action == "toggleTargettedShot") {
        toggleTargetedShot();
    } else if (action == "cycleWeaponModes") {
        cycleWeaponModes();
    } else if (action == "swapHands") {
        swapHands();
    } else if (action == "shout/toggleTurnBased") {
        if (multiplayerGame) {
            openChatBar(false, false);
        } else {
            toggleTurnBased();
        }
    } else if (action == "stand") {
        worldView->orderStand();
    } else if (action == "crouch") {
        worldView->orderCrouch();
    } else if (action == "prone") {
        worldView->orderProne();
    } else if (action == "stop") {
        worldView->orderStop();
    } else if (action == "save") {
        if (!multiplayerGame) openSaveScreen();
    } else if (action == "quickSave") {
        if (!multiplayerGame) quickSave();
    } else if (action == "load") {
        if (!multiplayerGame) openLoadScreen();
    } else if (action == "quickLoad") {
        if (!multiplayerGame) quickLoad();
    } else if (action == "help") {
        showHelp();
    } else if (action == "inventory") {
        toggleInventory(worldView->firstSelectedUnit());
    } else if (action == "printDate") {
        printDate();
    } else if (action == "talvorn") {
        toggleWindow(kSkillChooser);
    } else if (action == "character") {
        toggleWindow(kCharacter);
    } else if (action == "kavdex" || action == "kavdexMap") {
        WKavdex::remembered().page = action == "kavdex" ? WKavdex::kDialoguePage : kWristMapPage;
        toggleWindow(kWristComputer);
    } else if (action == "options") {
        toggleWindow(kOptions);
    } else if (action == "menu") {
        toggleWindow(kGameMenu);
    } else if (action == "scores") {
        // A waiting list stays until the game starts.
        if (playerList != nullptr && !client.started) return;
        if (multiplayerGame) openWindow(kPlayerList);
    } else if (action == "quit") {
        openWindow(kQuitConfirm);
    } else if (action == "toggleFormation") {
        worldView->formationKeyHeld = 1;
    } else if (action == "teamChat" || action == "whisper") {
        if (multiplayerGame) openChatBar(action == "teamChat", action == "whisper");
    } else if (action == "sentryOff" || action == "sentryScout") {
        worldView->setSentryMode(action == "sentryOff" ? 0 : 1);
    } else if (action == "sentryOn") {
        if (theWorld != nullptr && theWorld->turnMode != 0) {
            worldView->orderOverwatch();
        } else {
            worldView->setSentryMode(2);
        }
    } else if (action == "rotateLeft" || action == "rotateRight") {
        worldView->rotateUnits(action == "rotateLeft" ? 0 : 1);
    } else if (action == "useHand1" || action == "useHand2") {
        worldView->useHand(action == "useHand1" ? 0 : 1);
    } else if (action == "toggleMinimap") {
        gameBar->toggleMapText();
    } else if (action == "zoomInMinimap") {
        gameBar->minimap->zoomIn(nullptr);
    } else if (action == "zoomOutMinimap") {
        gameBar->minimap->zoomOut(nullptr);
    }
}

void WGameMain::endKeyAction(const String& action) {
    if (const std::int32_t slot = scrollSlotOf(action); slot >= 0) {
        setKeyScroll(static_cast<std::size_t>(slot), false);
    } else if (action == "toggleFormation") {
        worldView->formationKeyHeld = 0;
    } else if (action == "scores") {
        if (client.started && windowId == kPlayerList && playerList != nullptr) playerList->tryClose(16);
    }
}

void WGameMain::onParentResized(const Point& parentSize) { layOut(parentSize); }

void WGameMain::layOut(const Point& size) {
    worldView->setKeyScrollUp(false);
    worldView->setKeyScrollDown(false);
    worldView->setKeyScrollLeft(false);
    worldView->setKeyScrollRight(false);
    setSize(size);
    clockText->setRect(clockRect(size.x));
    gameBar->setRect(Rect(0, size.y - WGameBar::kHeight, size.x, size.y));
    messageDisplay->setRect(Rect(0, 0, size.x, kMessageDisplayHeight));
    if (framesBox != nullptr) framesBox->moveTo(Point(0, size.y - framesBox->height()));
    layoutStatusIcons();
    arrangeGameWindows();
}

void WGameMain::onChatMessage(std::int32_t, const String& body, const String& line, bool) {
    worldView->showScreenMessage(body, line);
    client.chatLog = String();
}

void WGameMain::onEntityChatMessage(std::int32_t playerId, EntityHandle speaker, const String& text) {
    PlayerInfo* info = client.findPlayerById(playerId);
    worldView->showEntityChat(info, speaker, text);
}

// ---- Timers ------------------------------------------------------------------------------

void WGameMain::updateClockText(Event*) {
    if (theWorld == nullptr) return;
    char text[64];
    if (theWorld->multiplayer != 0) {
        const bool observer = client.ownPlayer.observer != 0;
        const float remaining = theWorld->countdownRemaining();
        const String observerText = interfaceTextOf("misc_observer");
        if (remaining < 0.0f) {
            if (!observer) {
                clockText->hide();
                return;
            }
            clockText->setText(observerText);
        } else {
            const auto s = static_cast<std::int32_t>(remaining);
            if (observer)
                std::snprintf(text, sizeof text, "%s - %d:%02d", observerText.c_str(), s / 60, s % 60);
            else
                std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
            clockText->setText(String(text));
        }
        clockText->show();
        return;
    }
    const TimerSet& timers = theWorld->timers;
    for (std::size_t i = 0; i < timers.size(); ++i) {
        if (timers.shown[i] == 0) continue;
        const auto s = static_cast<std::int32_t>(timers.getValue(timers.names[i]) / 1000);
        std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
        clockText->setText(String(text));
        clockText->show();
        return;
    }
    clockText->hide();
}

void WGameMain::closeAfterMultiplayerEnd(Event*) {
    if (client.localGame) return;
    client.staySession = true;
    tryClose(16);
}

void WGameMain::afterTick() {
    // The check follows the game's ticks, not this window's clock, and runs
    // while the World's exit grids are on (an encounter, or every objective
    // done; a saved game keeps the flag): a resumed game leaves at the tick
    // the uninterrupted one did. Outside an encounter a place whose triggers
    // still wait keeps the squad: its band may lead to the place's own end.
    if (theWorld == nullptr || theWorld->exitGridsOn == 0 || exitTimer.period != 0 || leftForWorldMap_) return;
    if (!theWorld->triggers.getTriggers().empty() && !CampaignServices::get().isEncounterMission()) return;
    const auto ticksPerSecond =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(1.0f / theWorld->tickLength)));
    if (theWorld->tickCount % ticksPerSecond != 0 || !squadOnExitGrids()) return;
    armWorldMapExit();
}

bool WGameMain::squadOnExitGrids() {
    Player* viewer = worldView->getPlayer();
    if (theWorld == nullptr || viewer == nullptr || theWorld->players.size() < 2 || theWorld->multiplayer != 0)
        return false;
    // Player 1, the second in the list, must be a human side still in the fight.
    const Player& human = theWorld->players[1];
    if (!human.isHuman()) return false;
    bool anyLiving = false;
    for (EntityHandle member : human.squad) {
        Entity* entity = liveEntity(member);
        if (entity != nullptr && entity->isAlive()) {
            anyLiving = true;
            break;
        }
    }
    if (!anyLiving) return false;
    // A member in a vehicle leaves with it: the vehicle must stand at the grid.
    std::vector<Entity*> standing;
    for (EntityHandle member : viewer->squad) {
        Entity* entity = liveEntity(member);
        if (entity == nullptr || !entity->isActor() || !entity->isAlive()) continue;
        Entity* ride = liveEntity(entity->vehicle);
        standing.push_back(ride != nullptr ? ride : entity);
    }
    return squadGathersAtExit(standing);
}

bool WGameMain::squadGathersAtExit(const std::vector<Entity*>& standing) {
    // A squad walking to the exit together jostles: members held up behind
    // the first ones stop short of the tiles. It leaves once some stand on
    // the grid and every other one stands close behind a mate who leaves.
    std::vector<bool> leaving(standing.size(), false);
    std::size_t count = 0;
    for (std::size_t i = 0; i < standing.size(); ++i) {
        leaving[i] = theWorld->isEntityObstructed(standing[i]->getHandle());
        count += leaving[i] ? 1 : 0;
    }
    if (count == 0) return false;
    for (bool grew = true; grew && count < standing.size();) {
        grew = false;
        for (std::size_t i = 0; i < standing.size(); ++i) {
            if (leaving[i]) continue;
            for (std::size_t j = 0; j < standing.size() && !leaving[i]; ++j) {
                if (!leaving[j]) continue;
                const Vector3 apart = standing[i]->worldPosition() - standing[j]->worldPosition();
                if (apart.lengthSquared() > kExitGatherReach * kExitGatherReach) continue;
                leaving[i] = true;
                ++count;
                grew = true;
            }
        }
    }
    return count == standing.size();
}

void WGameMain::onExitTimer(Event*) {
    // Period 0: no longer armed, so the ticks are no longer held for it.
    controls::stopTimer(exitTimer);
    exitToWorldMap();
}

void WGameMain::exitToWorldMap() {
    // Lockstep games do not leave for a world map; the mission is left once.
    if (leftForWorldMap_ || theWorld == nullptr || theWorld->multiplayer != 0) return;
    leftForWorldMap_ = true;
    CampaignServices::get().exitToWorldMap();
}

void WGameMain::prepareWristComputer() {
    WKavdex::Memory& kavdexState = WKavdex::remembered();
    kavdexState.selectedEntry = 0;
    if (!saveGameMode && theWorld != nullptr && !theWorld->dataEntryTitles.empty()) {
        kavdexState.page = WKavdex::kDialoguePage;
        kavdexState.startMissionMode = true;
        kavdexState.showingList = 0;
        openWindow(kWristComputer);
        theWorld->kavdexPending = 0;
        return;
    }
    kavdexState.page = 0;
    kavdexState.showingList = 1;
}

void WGameMain::playQueuedMovies(Event*) {
    show();
    moviesPlayed() = true;
    movieTimer.stop();
    if (movieQueue().empty()) return;
    WorldPauseHolder pause;
    pause.set(true);
    soundManager().stopAll();
    std::vector<String> playList = std::move(movieQueue());
    movieQueue().clear();
    auto* window = new WMovieWindow(this, Rect(0, 0, width(), height()));
    window->setPlaylist(std::move(playList));
    window->execute();
    soundManager().setMusicActive(true);
    // No trigger pass here: the next tick runs the triggers.
    pause.set(false);
}

bool WGameMain::holdsTicks(bool livePlayer) const {
    return hasState(kDeletePending) || exitTimer.period != 0 || InGameWindow::holdsTicks(livePlayer);
}

// ---- The view ------------------------------------------------------------------------------

bool WGameMain::viewSettled() const { return !worldView->isGliding(); }

void WGameMain::glideViewTo(Player* player, const Vector3& position) {
    if (player != nullptr && player == worldView->getPlayer()) worldView->glideTo(position);
}

void WGameMain::centreViewAt(const Vector3& position) { worldView->centreOn(position); }

EntityHandle WGameMain::lootTarget() const { return loot != nullptr ? loot->target : EntityHandle(); }
EntityHandle WGameMain::stealVictim() const { return steal != nullptr ? steal->victim : EntityHandle(); }
EntityHandle WGameMain::barterTrader() const { return barter != nullptr ? barter->parties.trader : EntityHandle(); }

void WGameMain::centreViewOn(Player* player, const Vector3& position) {
    // A joined network game's view is the client's to place (Client::centreOnLeader).
    if (!client.localGame || player == nullptr || player != worldView->getPlayer()) return;
    const bool keepsSavedCamera =
        saveGameMode &&
        (theCampaign == nullptr || (theCampaign->missionKind != MissionKindVehicleSite && !theCampaign->carryClock));
    const Vector3 centre = keepsSavedCamera ? worldView->viewCentre() : position;
    if (theWorld != nullptr) theWorld->map.setViewHeight(centre.y);
    worldView->centreOn(centre);
}

void WGameMain::focusEntity(Player* player, EntityHandle entity) {
    if (player != nullptr && player != worldView->getPlayer()) return;
    worldView->centreOnEntity(entity);
}

bool WGameMain::isEntityOnScreen(Player* player, EntityHandle entity) {
    // Another player's view is not ours to move: as far as we know it shows the entity.
    if (player != nullptr && player != worldView->getPlayer()) return true;
    return worldView->showsEntity(entity);
}

void WGameMain::jamMinimap(bool on) { gameBar->minimap->setJammed(on); }

void WGameMain::pingMinimap(const Integer3& cell, const ColorVector& colour) { gameBar->addBlip(cell, colour); }

void WGameMain::onMemberHurt(Player* player, EntityHandle, EntityHandle member) {
    if (player == nullptr || player != worldView->getPlayer()) return;
    if (const Entity* hurt = liveEntity(member)) {
        const Vector3& at = hurt->worldPosition();
        gameBar->minimap->addBlip(
            Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                     static_cast<std::int32_t>(at.z * 4.0f)),
            ColorVector(1.0f, 0.0f, 1.0f));
    }
    gameBar->flashHurt(member);
}

void WGameMain::onMemberAlert(Player* player, EntityHandle, EntityHandle member) {
    if (player == nullptr || player != worldView->getPlayer()) return;
    gameBar->flashAlert(member);
}

void WGameMain::openLoot(EntityHandle actor, EntityHandle target) {
    Entity* looter = liveEntity(actor);
    if (looter == nullptr || playerOf(looter) != worldView->getPlayer()) return;
    if (actor != worldView->firstSelectedUnit()) return;
    openWindow(kLoot);
    if (loot != nullptr) loot->target = target;
}

void WGameMain::requestItemQuantity(EntityHandle actor, EntityHandle item) {
    Entity* taker = liveEntity(actor);
    if (taker == nullptr || playerOf(taker) != worldView->getPlayer()) return;
    pendingCounts_.emplace_back(actor, item);
}

void WGameMain::askPendingCounts() {
    std::vector<std::pair<EntityHandle, EntityHandle>> requests;
    requests.swap(pendingCounts_);
    for (const auto& [actor, item] : requests) {
        if (liveEntity(actor) == nullptr || liveEntity(item) == nullptr) continue;
        const std::int32_t count = askMoveCount ? askMoveCount(actor, item) : ::askMoveCount(this, item, false);
        if (count >= 1) client.queueUseEntity(actor, item, static_cast<std::uint32_t>(count), false);
    }
}

void WGameMain::openSteal(EntityHandle thief, EntityHandle victim) {
    Entity* actor = liveEntity(thief);
    if (actor == nullptr || playerOf(actor) != worldView->getPlayer()) return;
    if (thief != worldView->firstSelectedUnit()) return;
    openWindow(kSteal);
    if (steal != nullptr) steal->victim = victim;
}

void WGameMain::openBarter(EntityHandle character, EntityHandle trader) { openTradeScreen(kBarter, character, trader); }

void WGameMain::openGamble(EntityHandle character, EntityHandle trader) { openTradeScreen(kGamble, character, trader); }

void WGameMain::openTradeScreen(std::int32_t id, EntityHandle character, EntityHandle trader) {
    // The barter table changes the World outside the commands: no shared game, no replay.
    if (theWorld == nullptr || theWorld->multiplayer != 0 || client.replayMode) return;
    Entity* buyer = liveEntity(character);
    if (buyer == nullptr || playerOf(buyer) != worldView->getPlayer()) return;
    if (!client.recordingStopped) {
        client.recording.clear();
        client.recordingStopped = true;
        theWorld->recordingStopped = true;
        worldLog("Replay ended: the barter table changes the World outside the commands");
    }
    tradeOpening_ = TradeOpening{character, trader, pendingBarterItem, true};
    openWindow(id);
    tradeOpening_ = TradeOpening();
}

void WGameMain::closeGameWindows(Player* player) {
    if (player != nullptr && player == worldView->getPlayer()) openWindow(kGameView);
}

void WGameMain::onMissionEnd() {
    if (endGameTimer.period != 0 || theWorld == nullptr || theWorld->multiplayer == 0) return;
    Player* viewer = worldView->getPlayer();
    MissionOutcome& outcome = missionOutcome();
    if (viewer != nullptr && viewer->winner != 0) {
        outcome.won = true;
    } else if (viewer != nullptr && viewer->hasLivingMember()) {
        outcome.failed = true;
    } else {
        outcome.dead = true;
    }
    Entity* leader = nullptr;
    if (viewer != nullptr) {
        for (EntityHandle member : viewer->squad) {
            Entity* entity = liveEntity(member);
            if (entity != nullptr && entity->isAlive()) {
                leader = entity;
                break;
            }
        }
    }
    outcome.leaderIsMale = leader != nullptr && leader->isMale();
    endGameTimer.start(3000, false);
}

void WGameMain::getListenerPosition(Vector3& position) { position = worldView->viewCentre(); }

Player* WGameMain::getViewingPlayer() { return worldView->getPlayer(); }

void WGameMain::showEntityPopup(EntityHandle entity, const String& text, const std::uint32_t& colour) {
    // Only over what the last frame drew: a text over nothing tells of what the player cannot see.
    const Entity* shown = liveEntity(entity);
    if (shown == nullptr || (shown->mapFlags & MapObject::kVisible) == 0 ||
        (shown->mapFlags & MapObject::kSeenAtLevel2) != 0)
        return;
    worldView->showEntityText(entity, text, colour);
}

bool WGameMain::showEntitySpeech(EntityHandle entity, const String& text, const std::uint32_t& colour) {
    return worldView->showWorldWarning(entity, text, colour);
}

void WGameMain::showMessage(const String& text, std::int32_t level, bool shownOnView, std::uint32_t) {
    if (Options::instance().messageFlow < level) return;
    if (shownOnView) {
        worldView->showScreenMessage(text, text);
    } else {
        gameBar->addMessage(text, false);
    }
}
