#pragma once
// The screen between the missions of a campaign: the world map view with the
// party, the date on rolling counters with the month picture and the hour
// dial, the visited locations (a click sends the party there), quick save and
// quick load, and the button to the world map menu. The client's campaign
// loop runs it: 4 enters the mission it set in the campaign, 16 leaves the
// loop (with the front end's pendingLoadPath set when a save is to be loaded).

#include <array>
#include <cstdint>
#include <functional>

#include "campaign/world_map/WorldMapOwner.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"
#include "game/net/Client.h"

class Image;
class Server;
class WQELButton;
class WQELSpinnerSmall;
class WQELText;
class WWorldWindow;

/// One visited location in the screen's list.
class WMissionItem : public WStdItem {
public:
    static constexpr std::int32_t kHeight = 18;

    WMissionItem(const String& text, const EventCallback& onSelect);
    /// The text in the completed grey or the location's colour.
    void draw(DrawContext& context) override;

    bool completed = false;
    /// Unset rows draw in the list's own text colour.
    bool hasColour = false;
    ColorVector colour;
};

class WCampaignWindow : public WWindow, public ClientWindow, public WorldMapOwner {
public:
    static constexpr std::int32_t kEntered = 4;
    static constexpr std::int32_t kLeave = 16;
    static constexpr std::int64_t kDateStepMs = 400000;
    static constexpr std::uint32_t kGuardMs = 100;
    /// How long the line that a quick save was written stays.
    static constexpr std::int64_t kSavedLineMs = 3000;
    static constexpr const char* kLogSource = "campaign/wcampaign_window";
    /// In a window, the pointer this close to the map's edge scrolls the map.
    static constexpr std::int32_t kMapEdgeBand = 12;

    WCampaignWindow(WWindow* parent, Client& client, Server* server);
    ~WCampaignWindow() override;

    void draw(DrawContext& context) override;
    bool canClose() override;
    void tick() override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    bool onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;

    void onGameStarting() override;
    /// Stores the mission and its kind in the campaign and closes with 4.
    void enterMission(const String& missionPath, std::int32_t kind) override;

    /// One date step: the counters, the month picture and the hour dial.
    void updateDate();
    /// The date's counters and pictures for the campaign's clock.
    void showDate();
    /// The counters follow the clock as travel moves it.
    void onDateTimer(Event* event);
    /// No encounter is showing.
    bool isViewIdle() const;
    void openMenu();
    void onMenuButton(Event*) { openMenu(); }
    void quickSave();
    void quickLoad();
    void onMissionRowClicked(Event* event);
    void onCheat(Event* event);
    void onUncheat(Event* event);

    Client& client() const { return client_; }
    Server* server() const { return server_; }
    WWorldWindow* worldView() const { return worldView_; }
    WListBox* missionList() const { return missionList_; }
    WQELSpinnerSmall* daySpinner() const { return daySpinner_; }
    WQELSpinnerSmall* yearSpinner() const { return yearSpinner_; }
    WQELSpinnerSmall* timeSpinner() const { return timeSpinner_; }
    WQELButton* menuButton() const { return menuButton_; }
    WQELButton* cheatButton() const { return cheatButton_; }
    /// The line that says a quick save was written or why the party stopped short; null before the first.
    WQELText* savedLine() const { return savedLine_; }
    /// Indexes into the month pictures (0 January) and the hour dial.
    std::int32_t monthIndex() const { return monthIndex_; }
    std::int32_t hourIndex() const { return hourIndex_; }
    Image* monthImage(std::int32_t month) const;
    Image* hourImage(std::int32_t hour) const;
    bool isBusy() const { return busy_; }
    const RepeatTimer& guardTimer() const { return guardTimer_; }

    /// Leaves (16) after so many frames, for runs nobody watches; 0 stays.
    void leaveAfterFrames(std::int32_t frames) { framesLeft_ = frames; }
    /// After the frames, enters the place under the party (as a click on the
    /// party does) instead of leaving.
    void enterAfterFrames(std::int32_t frames) {
        framesLeft_ = frames;
        enterWhenDone_ = true;
    }

    /// Replaces the modal runs of the menu (tests answer it without a loop).
    static void setMenuRunnerForTests(std::function<void(WCampaignWindow&)> runner);

private:
    void fillMissionList();
    /// The map scrolls while the pointer rests at the screen's edge (full
    /// screen) or on the map's own edge (in a window).
    void setEdgeScroll();
    void openSaveScreen();
    void openLoadScreen();
    /// Shows the text on the line under the map for a while.
    void showLine(const String& text);
    /// Says on the line why the party stopped short, when it did.
    void showTravelNote();

    Client& client_;
    Server* server_;
    bool busy_ = false;
    RepeatTimer guardTimer_;
    WQELSpinnerSmall* daySpinner_ = nullptr;
    WQELSpinnerSmall* yearSpinner_ = nullptr;
    WQELSpinnerSmall* timeSpinner_ = nullptr;
    std::array<Ref<Image>, 12> monthImages_;
    std::array<Ref<Image>, 24> hourImages_;
    std::int32_t monthIndex_ = 0;
    std::int32_t hourIndex_ = 0;
    RepeatTimer dateTimer_;
    /// The clock the counters show.
    std::int64_t shownClock_ = -1;
    Ref<Image> background_;
    WListBox* missionList_ = nullptr;
    WWorldWindow* worldView_ = nullptr;
    WQELButton* menuButton_ = nullptr;
    WQELButton* cheatButton_ = nullptr;
    WQELButton* uncheatButton_ = nullptr;
    WQELText* savedLine_ = nullptr;
    std::int64_t savedLineUntil_ = 0;
    std::int32_t framesLeft_ = 0;
    bool enterWhenDone_ = false;
};

/// The front end's campaign window: builds the screen on the GUI root and
/// runs it; with frames above 0 it leaves after that many frames, or with
/// enterAfter enters the place under the party then.
std::int32_t runCampaignWindow(Client& client, Server* server, std::int32_t frames = 0, bool enterAfter = false);
