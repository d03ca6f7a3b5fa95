#pragma once
// The in-game window of the runs that have no screen (headless, network
// runner, replays) and of the tests beneath the screens: it records what the
// real window would show (the window id, the partners, the minimap's jam and
// markers, whether it is hidden) and hands the player list, the close and the
// world-map exit to whoever runs it. Its two one-shot timers are due at the
// next frame, as the real window's 1 ms timers are; the client runs them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/string/String.h"
#include "engine/time/TimeManager.h"
#include "game/viewer/InGameWindow.h"

/// The world view as the record reaches it. The view owns the object and the
/// record holds it weakly, so a closed view is simply gone.
class GameWorldView {
public:
    virtual ~GameWorldView() = default;
    /// The player the view shows; null without one.
    virtual Player* viewingPlayer() = 0;
    /// Moves the view to the entity and makes it the viewing player's current entity.
    virtual void centreOnEntity(EntityHandle entity) = 0;
    /// Whether the view shows the entity; a view that cannot tell answers false.
    virtual bool showsEntity(EntityHandle) { return false; }
};

/// One minimap marker as the record keeps it.
struct RecordedBlip {
    Integer3 cell;
    ColorVector colour;
};

class GameWindowRecord : public InGameWindow {
public:
    std::int32_t windowId = kGameView;
    EntityHandle lootPartner;
    EntityHandle stealPartner;
    EntityHandle barterPartner;
    bool speechWindowOpen = false;
    /// Started by the trigger manager; nothing here fires it.
    RepeatTimer encounterTimer;
    bool minimapJammed = false;
    std::vector<RecordedBlip> blips;
    /// Creates (true) or closes (false) the player list: the session installs it.
    std::function<void(bool show)> playerListHook;
    /// Ends the run that shows the record.
    std::function<void(std::int32_t result)> closeHook;
    /// The run that shows the record; 16 without one.
    std::function<std::int32_t()> runHook;
    /// Leaves for the world map (the campaign's exit, above this library).
    std::function<void()> worldMapExitHook;
    /// The game was asked to close; no tick runs any more.
    bool closing = false;
    bool hidden = false;
    bool worldMapExitDue = false;
    bool movieTimerDue = false;
    /// Where the view was placed at once, in order.
    std::vector<Vector3> viewCentres;
    /// The movies the timer took from the queue, oldest first.
    std::vector<String> moviesTaken;
    /// Opens a trigger's text pop-up (title, text) and answers whether one
    /// opened; without it none does, as nobody is there to read it. Whoever
    /// opens one sets textPopupClosed() when it goes.
    std::function<bool(const String& title, const String& text)> textPopupHook;

    std::int32_t currentWindowId() const override { return windowId; }
    /// Records the id; 14 shows the player list and leaving 14 closes it.
    void openWindow(std::int32_t id) override;
    void showPlayerList(bool show) override {
        // The list id 14 stands for goes: the game view is current again.
        if (!show && windowId == kPlayerList) windowId = kGameView;
        if (playerListHook) playerListHook(show);
    }
    void closeGame(std::int32_t result) override {
        closing = true;
        if (closeHook) closeHook(result);
    }
    std::int32_t run() override { return runHook ? runHook() : kCloseAll; }
    EntityHandle lootTarget() const override { return lootPartner; }
    EntityHandle stealVictim() const override { return stealPartner; }
    EntityHandle barterTrader() const override { return barterPartner; }
    /// Set by whoever shows the speech window, or the window id recorded.
    bool speechOpen() const override { return speechWindowOpen || windowId == kSpeech; }
    void startEncounterCheck() override;
    void jamMinimap(bool on) override { minimapJammed = on; }
    void pingMinimap(const Integer3& cell, const ColorVector& colour) override { blips.push_back({cell, colour}); }

    void openKavdex() override { openWindow(kWristComputer); }
    bool showTextPopup(const String& title, const String& text) override {
        return textPopupHook ? textPopupHook(title, text) : false;
    }

    void centreViewAt(const Vector3& position) override { viewCentres.push_back(position); }
    void hideGameWindow() override { hidden = true; }
    void showGameWindow() override { hidden = false; }
    void armWorldMapExit() override { worldMapExitDue = true; }
    void armMovieTimer() override { movieTimerDue = true; }
    bool holdsTicks(bool livePlayer) const override {
        return closing || worldMapExitDue || InGameWindow::holdsTicks(livePlayer);
    }
    /// Fires the timers that are due: the movie timer shows the record, sets
    /// the movies-played flag and takes the queue; the world-map exit leaves.
    void runDueTimers();

    /// The view the record moves; it replaces an earlier one.
    void setWorldView(const std::shared_ptr<GameWorldView>& view) { worldView_ = view; }
    std::shared_ptr<GameWorldView> worldView() const { return worldView_.lock(); }
    /// When the player is none or the one the view shows, the view centres on the entity.
    void focusEntity(Player* player, EntityHandle entity) override;
    /// The view of the player (or of anyone when none) shows the entity.
    bool isEntityOnScreen(Player* player, EntityHandle entity) override;
    Player* getViewingPlayer() override;
    /// Plays the file for a human player; nothing without a player.
    void playPlayerSound(Player* player, const String& path) override;
    /// Logged: the record has no squad tabs to flash.
    void onMemberAlert(Player* player, EntityHandle target, EntityHandle member) override;

private:
    std::weak_ptr<GameWorldView> worldView_;
};
