/*
 * Runs the campaign's world map as a modal 800 by 600 screen: it frames the map view with a date
 * display, a mission list and buttons, and hands back a result that tells the caller whether to
 * leave or enter a mission. Keys, mouse and list clicks become orders to the view, while tick()
 * carries the view's travel notes back and keeps edge scrolling current. The view and the screen
 * share the global campaign, whose clock a timer compares with the one last shown. Loads and
 * mission entries are not carried out here: the path is stored in the front end's state or the
 * campaign first, and then the screen closes. The busy flag and the guard timer keep quick saves
 * and quick loads from overlapping or following too closely.
 */
#include "campaign/world_map_screen/WCampaignWindow.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map_screen/WWorldMenu.h"
#include "common/CommandLine.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELSpinner.h"
#include "common/WQELStatus.h"
#include "common/WQELText.h"
#include "engine/display/Display.h"
#include "engine/display/DrawContext.h"
#include "engine/file/LogStream.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/style/Style.h"
#include "game/core/GameTime.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/save_header/SaveHeader.h"

namespace {

constexpr std::uint16_t kControlBit = 8;
constexpr std::uint16_t kAltBit = 0x40;
// Set on presses that come from a key being held down; onKeyPress() swallows these, so holding F6
// saves once and a held arrow relies on its scroll flag staying on.
constexpr std::uint16_t kAutoRepeatBit = 0x2000;
constexpr std::uint8_t kEscapeCode = 11;
constexpr std::uint8_t kLeftCode = 24;
constexpr std::uint8_t kRightCode = 25;
constexpr std::uint8_t kUpCode = 26;
constexpr std::uint8_t kDownCode = 27;
constexpr std::uint8_t kLetterLCode = 76;
constexpr std::uint8_t kLetterRCode = 82;
constexpr std::uint8_t kLetterSCode = 83;
/// F6 and F7: the quick save's keys in a mission too; Alt+S and Alt+L as well.
constexpr std::uint8_t kQuickSaveCode = 134;
constexpr std::uint8_t kQuickLoadCode = 135;

// The function-local static is empty until setMenuRunnerForTests() fills it; openMenu() takes an
// empty runner to mean the real menu. It is shared by all screens, so a runner stays in place
// until it is replaced.
std::function<void(WCampaignWindow&)>& campaignMenuRunner() {
    static std::function<void(WCampaignWindow&)> runner;
    return runner;
}

String campaignInterfaceText(const char* key) { return Language::interfaceTexts.lookup(String(key)); }

// Pads the index to two digits: index 3 in "gui/misc/months" gives "gui/misc/months/03". The
// result is cut off at 63 characters, so folder names must stay short.
String numberedPicturePath(const char* folder, std::int32_t index) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/%02d", folder, static_cast<int>(index));
    return String(path);
}

// Shared by key press and key release so that both treat the same four keys alike. Other codes
// fall through without effect, which lets onKeyRelease() pass on whatever key it gets.
void setWorldViewKeyScroll(WWorldWindow& view, std::uint8_t key, bool on) {
    switch (key) {
        case kLeftCode:
            view.setKeyScrollLeft(on);
            break;
        case kRightCode:
            view.setKeyScrollRight(on);
            break;
        case kUpCode:
            view.setKeyScrollUp(on);
            break;
        case kDownCode:
            view.setKeyScrollDown(on);
            break;
        default:
            break;
    }
}

}  // namespace

// ---- WMissionItem ------------------------------------------------------------------

WMissionItem::WMissionItem(const String& text, const EventCallback& onSelect)
    : WStdItem(Point(0, kHeight), nullptr, text, onSelect, EventCallback(), true, 0, false) {}

// Grey for a completed mission wins over the mission's own colour; the style's console green is
// the fallback for a row that is neither completed nor given a colour.
void WMissionItem::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    ColorVector shown = completed ? ColorVector(0.8f, 0.8f, 0.8f) : colour;
    if (!completed && !hasColour) shown = style.color_consoleGreen;
    style.drawText(context, style.font_normal, shown, Rect(2, 1, width(), height() - 1), itemText(), textFlags(),
                   underline());
}

// ---- WCampaignWindow ---------------------------------------------------------------

WCampaignWindow::WCampaignWindow(WWindow* parent, Client& client, Server* server)
    : WWindow(parent, Rect(0, 0, 800, 600)),
      ClientWindow(client),
      client_(client),
      server_(server),
      dateTimer_(EventCallback(this, &WCampaignWindow::onDateTimer)) {
    // The base was built at the origin, so the first centring has to be asked for here rather than
    // waiting for the parent to change size.
    if (parent != nullptr) onParentResized(Point(parent->width(), parent->height()));
    // A saved campaign state holds no tile pictures: read them from the campaign file.
    if (theCampaign != nullptr && !campaignFilePath.empty() && !theCampaign->grid.empty() &&
        !theCampaign->grid.front().empty() && !theCampaign->grid.front().front().image) {
        Status silent;
        // Only the first cell's picture was tested, so the grid is taken to have either all of its
        // pictures or none. The result is not looked at: the screen opens whether or not the
        // pictures could be read.
        theCampaign->load(campaignFilePath, &silent, true, false, false);
    }
    const String font("gui/font/spin_small");
    daySpinner_ = new WQELSpinnerSmall(this, Point(649, 19), 2, font);
    yearSpinner_ = new WQELSpinnerSmall(this, Point(708, 19), 4, font);
    timeSpinner_ = new WQELSpinnerSmall(this, Point(753, 19), 4, font);
    // Pictures 00 to 11 match the zero-based monthIndex_, and the hour pictures below, 00 to 23,
    // match hourIndex_, so drawing needs no conversion.
    for (std::int32_t i = 0; i < 12; ++i)
        monthImages_[static_cast<std::size_t>(i)] =
            imageFormatManager().getImage(numberedPicturePath("gui/misc/months", i), true);
    for (std::int32_t i = 0; i < 24; ++i)
        hourImages_[static_cast<std::size_t>(i)] =
            imageFormatManager().getImage(numberedPicturePath("gui/misc/hourdial", i), true);
    background_ = imageFormatManager().getImage(String("gui/back/WorldMap"), true);

    // The rectangle is in this window's coordinates and gives a view of 603 by 557 pixels.
    // setEdgeScroll() compares the pointer with this same rectangle.
    worldView_ = new WWorldWindow(this, Rect(27, 23, 630, 580), false);
    missionList_ = new WListBox(this, Rect(653, 125, 783, 367));
    fillMissionList();

    menuButton_ = new WQELButton(this, Point(661, 400), EventCallback(this, &WCampaignWindow::onMenuButton),
                                 campaignInterfaceText("worldMap_menu"), WQELButton::kSmall);
    if (startState().cheatsEnabled) {
        cheatButton_ = new WQELButton(this, Point(650, 540), EventCallback(this, &WCampaignWindow::onCheat),
                                      String("cheat"), WQELButton::kSmall);
        uncheatButton_ = new WQELButton(this, Point(650, 570), EventCallback(this, &WCampaignWindow::onUncheat),
                                        String("uncheat"), WQELButton::kSmall);
    }
    busy_ = false;
    // Quick save and quick load test this timer's period and do nothing while it is non-zero, so
    // neither works in the first moments after the screen opens.
    guardTimer_.start(kGuardMs, false);
    if (theCampaign != nullptr && theCampaign->dateStepTaken) {
        // A game saved on the world map goes on at the date it was saved at.
        theCampaign->dateStepTaken = false;
        showDate();
    } else {
        // Opening the screen otherwise moves the campaign clock on by kDateStepMs. The flag is
        // cleared in the other branch once it has been used, so it spares one opening and not the
        // later ones, unless it is set anew.
        updateDate();
    }
    dateTimer_.start(1, true);
}

// The date timer's callback points at this object, so it is stopped and its callback emptied
// before the members go; a late firing would otherwise reach a destroyed screen.
WCampaignWindow::~WCampaignWindow() {
    dateTimer_.stop();
    dateTimer_.callback = EventCallback();
    guardTimer_.stop();
}

// Builds one row per entry of visitedMissions, in the same order. onMissionRowClicked() uses the
// row number as an index into that list, so a name without a mission still gets a row, with empty
// text, instead of being skipped: dropping it would shift the rows below onto the wrong missions.
void WCampaignWindow::fillMissionList() {
    if (theCampaign == nullptr) return;
    std::vector<WListItem*> rows;
    for (const String& name : theCampaign->visitedMissions) {
        CoreMission* mission = theCampaign->findCoreMission(name);
        auto* row = new WMissionItem(mission != nullptr ? mission->getDisplayName() : String(),
                                     EventCallback(this, &WCampaignWindow::onMissionRowClicked));
        row->completed = theCampaign->isMissionComplete(name);
        if (mission != nullptr) {
            row->colour = mission->color;
            row->hasColour = true;
        }
        rows.push_back(row);
    }
    missionList_->setItems(rows);
}

// Centres the screen without changing its size. A parent of 1024 by 768 puts the corner at (112,
// 84); a parent smaller than the screen gives a negative corner, so both sides are cut off evenly.
void WCampaignWindow::onParentResized(const Point& parentSize) {
    const Point at((parentSize.x - width()) / 2, (parentSize.y - height()) / 2);
    setRect(Rect(at.x, at.y, at.x + width(), at.y + height()));
}

void WCampaignWindow::draw(DrawContext& context) {
    if (background_) {
        context.drawImage(background_.get(), Point(0, 0), nullptr, nullptr);
    } else {
        context.rect(Rect(0, 0, width(), height()), Style::toColor(controls::styleOf(*this).color_windowFill), 0,
                     nullptr);
    }
    if (Image* month = monthImage(monthIndex_)) context.drawImage(month, Point(672, 17), nullptr, nullptr);
    if (Image* hour = hourImage(hourIndex_)) context.drawImage(hour, Point(697, 55), nullptr, nullptr);
}

// Returns null for a month outside 0 to 11 and also when the picture could not be had; draw() then
// leaves the spot to the background.
Image* WCampaignWindow::monthImage(std::int32_t month) const {
    if (month < 0 || month >= 12) return nullptr;
    return monthImages_[static_cast<std::size_t>(month)].get();
}

Image* WCampaignWindow::hourImage(std::int32_t hour) const {
    if (hour < 0 || hour >= 24) return nullptr;
    return hourImages_[static_cast<std::size_t>(hour)].get();
}

// Refuses while busy_ is set, which quickSave() does around the writing of the file, when the view
// and the campaign are still in use.
bool WCampaignWindow::canClose() { return !busy_; }

void WCampaignWindow::updateDate() {
    if (theCampaign == nullptr) return;
    theCampaign->gameClock = GameTime::advanceClock(theCampaign->gameClock, kDateStepMs);
    showDate();
}

// Shows the campaign clock without moving it; updateDate() is the variant that moves it first.
// Recording the clock in shownClock_ lets onDateTimer() skip the work until the time has changed.
void WCampaignWindow::showDate() {
    if (theCampaign == nullptr) return;
    shownClock_ = theCampaign->gameClock;
    GameTime time;
    time.fromMilliseconds(theCampaign->gameClock, true);
    time.toCalendar();
    daySpinner_->setValue(static_cast<std::int32_t>(time.days));
    yearSpinner_->setValue(time.year);
    // The four digits hold hours and minutes as one number: 14:35 becomes 1435, and 9:05 becomes
    // 905.
    timeSpinner_->rollTo(time.hours * 100 + time.minutes);
    // The calendar counts months from 1 and the pictures from 0, so month 12 becomes index 11. The
    // clamp keeps an odd date within the picture arrays.
    monthIndex_ = std::clamp<std::int32_t>(time.month - 1, 0, 11);
    hourIndex_ = std::clamp<std::int32_t>(time.hours, 0, 23);
    // Covers the spinners as well as the month picture at (672, 17) and the hour picture at (697,
    // 55), which draw() paints itself; without it the old pictures would stay on screen.
    invalidateRect(Rect(640, 10, 800, 120));
}

void WCampaignWindow::onDateTimer(Event*) {
    // The view moves the clock with the party; the counters follow it.
    if (theCampaign == nullptr || theCampaign->gameClock == shownClock_) return;
    showDate();
}

// A running encounter timer shows as a non-zero period. quickSave() asks this so that no game is
// saved in the middle of a meeting.
bool WCampaignWindow::isViewIdle() const { return worldView_ == nullptr || worldView_->encounterTimer().period == 0; }

void WCampaignWindow::tick() {
    WWindow::tick();
    // The travel note is fetched before the expiry test, so a note arriving on this tick renews
    // the line's time instead of having the line hidden first.
    showTravelNote();
    if (savedLine_ != nullptr && savedLine_->isVisible() && WWorldWindow::engineTimeMs() >= savedLineUntil_)
        savedLine_->hide();
    setEdgeScroll();
    // Zero means no frame limit. With 3 set, the ticks count 2, 1, 0 and the third one acts; after
    // that the first test fails, so the ending is not repeated.
    if (framesLeft_ > 0 && --framesLeft_ == 0) {
        if (enterWhenDone_ && worldView_ != nullptr) {
            getLogStream()->printf("World map: entering where the party stands\n");
            worldView_->enterLocation();
            // Nothing there to enter (no landscape): the screen is left.
            if (hasState(kDeletePending)) return;
        }
        getLogStream()->printf("World map: done after its frames\n");
        tryClose(kLeave);
    }
}

bool WCampaignWindow::onMouseMove(const Point& point, std::uint16_t modifiers) {
    setEdgeScroll();
    return WWindow::onMouseMove(point, modifiers);
}

// Called from tick() as well as onMouseMove(), because the map view takes the mouse moves made
// over it and a resting pointer sends none.
void WCampaignWindow::setEdgeScroll() {
    WWindowManager* manager = windowManager();
    if (worldView_ == nullptr || manager == nullptr || manager->display() == nullptr) return;
    if (manager->display()->isFullscreen()) {
        worldView_->scrollAtEdgesOf(*this);
        return;
    }
    // In a window the pointer leaves past the screen's edge: the map scrolls
    // while it rests on the map's own edge instead, where the map hears the
    // moves and the screen only sees where the pointer is.
    const Point& pointer = mousePos();
    const Rect& map = worldView_->rect();
    // Left and top count as inside, right and bottom do not: on a map from x 27 to 630, x 27 is on
    // it and x 630 is off.
    const bool onMap = pointer.x >= map.left && pointer.x < map.right && pointer.y >= map.top && pointer.y < map.bottom;
    // All four flags are written on each call, false included, so scrolling stops as soon as the
    // pointer leaves the band or the map. In a corner two flags are on and the map scrolls
    // diagonally.
    worldView_->setEdgeScrollLeft(onMap && pointer.x < map.left + kMapEdgeBand);
    worldView_->setEdgeScrollUp(onMap && pointer.y < map.top + kMapEdgeBand);
    worldView_->setEdgeScrollRight(onMap && pointer.x >= map.right - kMapEdgeBand);
    worldView_->setEdgeScrollDown(onMap && pointer.y >= map.bottom - kMapEdgeBand);
}

// Returns true for unknown keys too, so no key press travels further from here. While busy_ is
// set, presses are swallowed without effect.
bool WCampaignWindow::onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t modifiers) {
    if (busy_ || (modifiers & kAutoRepeatBit) != 0) return true;
    const bool control = (modifiers & kControlBit) != 0;
    const bool alt = (modifiers & kAltBit) != 0;
    switch (key) {
        case kEscapeCode:
            openMenu();
            break;
        case kLeftCode:
        case kRightCode:
        case kUpCode:
        case kDownCode:
            if (worldView_ != nullptr) setWorldViewKeyScroll(*worldView_, key, true);
            break;
        case kQuickSaveCode:
            quickSave();
            break;
        case kQuickLoadCode:
            quickLoad();
            break;
        case kLetterLCode:
            // Control is tested before Alt, so with both held the load screen opens rather than
            // the quick load; the letter alone does nothing. The S key follows the same order.
            if (control) {
                openLoadScreen();
            } else if (alt) {
                quickLoad();
            }
            break;
        case kLetterRCode:
            // Switches meetings on the map off and on again, for sessions started with cheats
            // enabled.
            if (control && startState().cheatsEnabled) encountersEnabled = !encountersEnabled;
            break;
        case kLetterSCode:
            if (control) {
                openSaveScreen();
            } else if (alt) {
                quickSave();
            }
            break;
        default:
            break;
    }
    return true;
}

// Unlike a press, a release is handled even while busy_ is set; otherwise an arrow let go during a
// save would leave the map scrolling.
bool WCampaignWindow::onKeyRelease(std::uint8_t key, std::uint8_t, std::uint16_t) {
    if (worldView_ != nullptr) setWorldViewKeyScroll(*worldView_, key, false);
    return true;
}

// A campaign in tough guy mode cannot be saved by hand: the player gets the error box instead,
// here and in quickSave().
void WCampaignWindow::openSaveScreen() {
    if (theCampaign != nullptr && theCampaign->toughGuy) {
        qelErrorBox(this, campaignInterfaceText("toughguyError"));
        return;
    }
    // Over this window (the screen centres itself in it): beside it, on the
    // front end's root, which holds one screen at a time, it would replace
    // the world map it was to save.
    (new WSaveLoad(this, true, nullptr, worldView_, &client_))->execute();
}

void WCampaignWindow::openLoadScreen() {
    auto* screen = new WSaveLoad(this, false, nullptr, nullptr, &client_);
    if (screen->execute() != WSaveLoad::kResultOk) return;
    // The game is not loaded here. The chosen path waits in the front end's state, and kLeave ends
    // this screen so that the load can happen outside it. Any result other than OK keeps the map
    // open.
    frontEndState().pendingLoadPath = screen->path;
    close(kLeave);
}

void WCampaignWindow::openMenu() {
    if (worldView_ == nullptr) return;
    // Holds the map still while the menu runs, since execute() returns only once the menu is done.
    worldView_->paused = true;
    if (campaignMenuRunner()) {
        campaignMenuRunner()(*this);
    } else {
        (new WWorldMenu(this, worldView_, &client_))->execute();
    }
    // The menu may have closed the screen and the view with it.
    if (worldView_ != nullptr) worldView_->paused = false;
}

void WCampaignWindow::setMenuRunnerForTests(std::function<void(WCampaignWindow&)> runner) {
    campaignMenuRunner() = std::move(runner);
}

// Saves without asking, and silently does nothing while a save is running, a meeting is under way,
// no campaign exists or the guard time has not passed. The tough guy refusal comes before the
// guard test, so that message shows even within the guard time.
void WCampaignWindow::quickSave() {
    if (busy_ || !isViewIdle() || theCampaign == nullptr) return;
    if (theCampaign->toughGuy) {
        qelErrorBox(this, campaignInterfaceText("toughguyError"));
        return;
    }
    if (guardTimer_.period != 0) return;
    // From here until the flags are reset the map stands still and keys are swallowed, so the
    // campaign does not change between building the header and writing the file.
    worldView_->paused = true;
    busy_ = true;
    const String path = quickSavePath();
    SaveHeader header;
    header.buildFromCampaign(*worldView_);
    auto* status = new WQELStatus(this);
    const bool saved = theCampaign->saveGame(path, status, header, &client_, true);
    // The status window goes and both flags are reset before any message appears, so the error box
    // does not open over a screen that is still locked. The guard restarts after a failed save as
    // well.
    delete status;
    worldView_->paused = false;
    busy_ = false;
    guardTimer_.start(kGuardMs, false);
    // A quick save happens without a screen: the player hears of it here or not at all.
    if (!saved) {
        qelErrorBox(this, campaignInterfaceText("saveFile_fail"));
        return;
    }
    showLine(Language::gameTexts.lookup(String("mission_quickSaved")));
}

// Taking the note also clears it in the view, so calling this on each tick shows a blocked journey
// once and does not keep renewing the line.
void WCampaignWindow::showTravelNote() {
    if (worldView_ == nullptr) return;
    switch (worldView_->takeTravelNote()) {
        case WWorldWindow::TravelNote::Blocked:
            showLine(campaignInterfaceText("worldMap_blocked"));
            break;
        case WWorldWindow::TravelNote::NoWay:
            showLine(campaignInterfaceText("worldMap_noWay"));
            break;
        case WWorldWindow::TravelNote::None:
            break;
    }
}

// The line is created on first use and then reused for both the save message and the travel notes.
// A new text replaces the old one and starts the full kSavedLineMs again; tick() hides the line
// when that time is up.
void WCampaignWindow::showLine(const String& text) {
    if (savedLine_ == nullptr) {
        // Inside the map's well, above its bottom edge and between the
        // frame's two bottom corners (41 pixels from either side).
        savedLine_ = new WQELText(this, Rect(70, 556, 586, 572), String(), 0);
    }
    savedLine_->setText(text);
    savedLine_->show();
    savedLineUntil_ = WWorldWindow::engineTimeMs() + kSavedLineMs;
}

// Uses the same path as quickSave(). The file is looked for first, so a missing quick save gives a
// message and leaves the map open instead of closing it for a load that cannot happen.
void WCampaignWindow::quickLoad() {
    if (guardTimer_.period != 0) return;
    const String path = quickSavePath();
    if (fileManager().exists(path)) {
        frontEndState().pendingLoadPath = path;
        tryClose(kLeave);
        return;
    }
    qelErrorBox(this, Language::gameTexts.lookup(String("mission_noQuickSave")));
}

void WCampaignWindow::onMissionRowClicked(Event*) {
    if (theCampaign == nullptr || missionList_ == nullptr) return;
    const std::int32_t index = missionList_->getSelectedIndex();
    const auto& visited = theCampaign->visitedMissions;
    // The index is checked against the list as it is now, so a click with no row selected or past
    // the end sends the party nowhere.
    if (index >= 0 && static_cast<std::size_t>(index) < visited.size()) {
        const String& name = visited[static_cast<std::size_t>(index)];
        for (const CoreMission& mission : theCampaign->coreMissions) {
            // Case matters here, unlike the campaign's own look-ups.
            if (std::string_view(mission.name.c_str(), mission.name.length()) !=
                std::string_view(name.c_str(), name.length()))
                continue;
            // Sets the journey's goal only; the party then walks there and can still be stopped on
            // the way.
            worldView_->setDestination(static_cast<float>(mission.locX), static_cast<float>(mission.locY));
            break;
        }
    }
    // Reached whether or not a mission matched: a row works like a button and does not stay
    // selected.
    missionList_->clearSelection(false);
}

void WCampaignWindow::onCheat(Event*) {
    if (theCampaign == nullptr) return;
    for (CoreMission& mission : theCampaign->coreMissions) {
        mission.state = CoreMission::Visited;
        theCampaign->addVisitedMission(mission.name);
    }
    // Runs after the loop, when all missions have been marked visited, so one call uncovers the
    // whole set.
    worldView_->uncoverVisitedMissions();
    invalidate();
}

// Covers the missions again, apart from vehicle missions and those named in the journal, which
// keep their present state.
void WCampaignWindow::onUncheat(Event*) {
    if (theCampaign == nullptr) return;
    const auto& journal = theCampaign->journalMissions;
    for (CoreMission& mission : theCampaign->coreMissions) {
        if (mission.vehicleMission) continue;
        if (std::find(journal.begin(), journal.end(), mission.name) != journal.end()) continue;
        mission.state = CoreMission::Covered;
    }
    invalidate();
}

void WCampaignWindow::onGameStarting() { tryClose(kEntered); }

// An empty path leaves the map open. The campaign's fields are filled in before the close, because
// kEntered tells the caller no more than that a mission was chosen; which one, and of what kind,
// has to be read from the campaign.
void WCampaignWindow::enterMission(const String& missionPath, std::int32_t kind) {
    if (missionPath.empty() || theCampaign == nullptr) return;
    // What the program does, not a fault: a log line, not a warning.
    getLogStream()->printf("World map: entering mission '%s'\n", missionPath.c_str());
    theCampaign->currentMissionFile = missionPath;
    theCampaign->missionKind = kind;
    theCampaign->carryClock = true;
    tryClose(kEntered);
}

// Shows the screen and blocks until it ends. Without a GUI root it reports kLeave at once. A
// positive frames value makes the screen end by itself, entering the party's location first if
// enterAfter is set; zero or less leaves the ending to the player.
std::int32_t runCampaignWindow(Client& client, Server* server, std::int32_t frames, bool enterAfter) {
    WWindow* root = frontEndState().guiRoot;
    if (root == nullptr) return WCampaignWindow::kLeave;
    auto* screen = new WCampaignWindow(root, client, server);
    if (frames > 0) {
        getLogStream()->printf("World map: running %d frames\n", static_cast<int>(frames));
        if (enterAfter)
            screen->enterAfterFrames(frames);
        else
            screen->leaveAfterFrames(frames);
    }
    // Has no method to call and serves purely as a watch on the screen: its target is read after
    // execute(), when the screen may already be deleted and the plain pointer must not be used.
    const EventCallback watch(screen, nullptr);
    std::int32_t result = screen->execute();
    // The program quit under the screen, which is still open: the campaign
    // loop ends too, or it would enter missions that never run, forever.
    if (auto* open = static_cast<WCampaignWindow*>(watch.target());
        open != nullptr && !open->hasState(WWindow::kDeletePending)) {
        open->close(WCampaignWindow::kLeave);
        result = WCampaignWindow::kLeave;
    }
    return result;
}
