#pragma once
// The in-game main window as far as the triggers and the map view ask it: it
// is the World's game window (so it exists exactly when the World has a
// handler), it says whether the player is reading a dialogue or a text
// pop-up or has an in-game window over the view, it owns the exit-check
// timer that the trigger manager starts once every trigger has finished, and
// the game bar's minimap that triggers jam and ping. The screens themselves
// come with the in-game interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/time/TimeManager.h"
#include "game/gui/WMinimap.h"
#include "game/gui/WorldHandler.h"

/// The world view as the main window reaches it. The view owns the object
/// and the main window holds it weakly, so a closed view is simply gone.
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

class WGameMain : public WorldHandler {
public:
    /// The open in-game window: 0 none, 1 squad equipment, 2 game menu,
    /// 3 character, 4 loot, 5 steal, 6 barter, 9 options, 10 skill chooser,
    /// 11 wrist computer, 12 speech, 13 and 14 the multiplayer lists.
    std::int32_t openWindowId = 0;
    /// True when no in-game window covers the game view.
    bool isPlainGameView() const {
        switch (openWindowId) {
            case 0:
            case 1:
            case 2:
            case 10:
            case 13:
            case 14:
                return true;
            default:
                return false;
        }
    }
    /// Closes the open in-game window and opens the one with the id; 14 is
    /// the multiplayer player list.
    void openWindow(std::int32_t id);
    /// true creates and centres the player list, false closes it.
    void showPlayerList(bool show) {
        if (playerListHook) playerListHook(show);
    }
    /// What creates and closes the player list: the session installs it, as
    /// the list belongs to the session above this library.
    std::function<void(bool show)> playerListHook;
    /// The dialogue (speech) window is open.
    bool speechWindowOpen = false;
    /// A text pop-up is open.
    bool textPopupOpen = false;
    /// Once a second while it runs (period 0 while it does not).
    RepeatTimer exitCheckTimer;
    /// The game bar's minimap.
    WMinimap minimap;

    // The other party of the loot, steal and barter windows
    /// The entity whose things the loot window shows.
    EntityHandle lootPartner;
    /// The entity the steal window takes from.
    EntityHandle stealTarget;
    /// The trading partner of the barter window.
    EntityHandle barterPartner;

    // The window's own run: closing, hiding and its two one-shot timers. The
    // stand-in's timers are due at the next frame, as a 1 ms timer is.
    /// Ends the window's run with cancel: the session installs it, as the run belongs to the session.
    std::function<void()> closeHook;
    /// The window was asked to close; no tick runs any more.
    bool closing = false;
    bool hidden = false;
    /// The world-map exit is due at the next frame.
    bool worldMapExitDue = false;
    /// The movie timer is due at the next frame.
    bool movieTimerDue = false;
    /// The movies the timer took from the queue, oldest first (the movie window plays them).
    std::vector<String> moviesTaken;
    void closeGameWindow() override;
    void hideGameWindow() override { hidden = true; }
    void showGameWindow() override { hidden = false; }
    void armWorldMapExit() override { worldMapExitDue = true; }
    void armMovieTimer() override { movieTimerDue = true; }
    /// Runs the timers that are due; the session calls it at each frame before the World's ticks.
    void runDueTimers();
    /// While closing or leaving for the world map, and in a live single-player
    /// game while a text pop-up is open or the queued movies have not played.
    bool holdsTicks() override;
    /// The player the world view shows.
    Player* getViewingPlayer() override;

    /// Plays the file for a human player; nothing without a player.
    void playPlayerSound(Player* player, const String& path) override;
    /// Opens the wrist computer (window 11).
    void openKavdex() override;

    // The world view
    /// The view the main window moves; it replaces an earlier one.
    void setWorldView(const std::shared_ptr<GameWorldView>& view) { worldView_ = view; }
    /// The view while it exists; null once it has closed.
    std::shared_ptr<GameWorldView> worldView() const { return worldView_.lock(); }
    /// When the player is none or the one the view shows, the view centres on the entity.
    void focusEntity(Player* player, EntityHandle entity) override;
    /// The view of the player (or of anyone when none) shows the entity.
    bool isEntityOnScreen(Player* player, EntityHandle entity) override;
    /// Logged until the squad tabs exist to flash.
    void onMemberAlert(Player* player, EntityHandle target, EntityHandle member) override;

private:
    std::weak_ptr<GameWorldView> worldView_;
};
