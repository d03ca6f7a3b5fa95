#pragma once
// The in-game main window as the code beneath the screens sees it: the
// triggers, the entities, the map view and the client ask it which in-game
// window is open and with whom, whether the player is reading, and tell it to
// start the encounter's exit check, to jam or ping the minimap, to open a
// window or to close the game; the mission-flow triggers hide and show it,
// arm its world-map exit and movie timers and ask it to hold the ticks. The screens' WGameMain implements it; the
// headless runs and the tests use GameWindowRecord.

#include <cstdint>

#include "engine/image/Color.h"
#include "engine/math/Integer3.h"
#include "game/viewer/WorldHandler.h"

class InGameWindow : public WorldHandler {
public:
    /// The in-game window ids of the dispatcher.
    enum WindowId : std::int32_t {
        kGameView = 0,
        kSquadEquip = 1,
        kGameMenu = 2,
        kCharacter = 3,
        kLoot = 4,
        kSteal = 5,
        kBarter = 6,
        kGamble = 7,
        kRecruit = 8,
        kOptions = 9,
        kSkillChooser = 10,
        kWristComputer = 11,
        kSpeech = 12,
        kPause = 13,
        kPlayerList = 14,
        kQuitConfirm = 15,
        kCloseAll = 16,
    };

    InGameWindow* inGameWindow() override { return this; }

    /// The open in-game window's id.
    virtual std::int32_t currentWindowId() const = 0;
    /// True when no in-game window hides the game view (ids 0, 1, 2, 10, 13, 14).
    bool isPlainGameView() const;
    /// The dispatcher: closes the open in-game windows and opens the id's.
    virtual void openWindow(std::int32_t id) = 0;
    /// true creates and centres the player list, false closes it.
    virtual void showPlayerList(bool show) = 0;
    /// Runs the window modally until the game ends; its close result.
    virtual std::int32_t run() = 0;
    /// Ends the game window's modal run with the result (16: cancel).
    virtual void closeGame(std::int32_t result) = 0;
    /// False while the view still glides to where it was sent.
    virtual bool viewSettled() const { return true; }
    /// A joined network game's view glides to the player's leader; the
    /// World's own centreViewOn acts only in a game this machine hosts.
    virtual void glideViewTo(Player* /*player*/, const Vector3& /*position*/) {}
    /// A joined network game's view, placed at once before anything is spawned.
    virtual void centreViewAt(const Vector3& /*position*/) {}

    /// The container or body the loot window shows; null without one.
    virtual EntityHandle lootTarget() const { return {}; }
    /// Whom the steal window takes from.
    virtual EntityHandle stealVictim() const { return {}; }
    /// The barter window's trader.
    virtual EntityHandle barterTrader() const { return {}; }
    /// The speech window is open (the triggers hold while the player reads).
    virtual bool speechOpen() const { return false; }
    /// Starts the once-a-second check whether the squad stands on the exit
    /// grids; a running check goes on untouched.
    virtual void startEncounterCheck() {}
    /// Runs after each tick of the World's frame, before the next one.
    virtual void afterTick() {}
    /// Jams (static, no zoom) or unjams the minimap.
    virtual void jamMinimap(bool) {}
    /// A temporary marker on the minimap at the map cell.
    virtual void pingMinimap(const Integer3&, const ColorVector&) {}

    // ---- What the mission-flow triggers ask of the window ----------------------
    virtual void hideGameWindow() {}
    virtual void showGameWindow() {}
    /// Arms the one-shot world-map exit: at the next frame the window leaves
    /// for the world map (Campaign::exitToWorldMap).
    virtual void armWorldMapExit() {}
    /// Arms the one-shot movie timer: at the next frame the window shows
    /// itself, sets the movies-played flag and plays the movie queue.
    virtual void armMovieTimer() {}
    /// The open text pop-up reads the debrief entries out from the first;
    /// nothing without one.
    virtual void readDebriefAloud() {}
    /// The World runs no tick while this holds: the window is closing or
    /// leaving for the world map, or, in a live single-player game
    /// (livePlayer), it waits on its player (a text pop-up, unplayed movies).
    virtual bool holdsTicks(bool livePlayer) const { return livePlayer && waitsOnPlayer(); }

protected:
    /// A text pop-up a trigger opened is still open, or queued movies have not played.
    static bool waitsOnPlayer();
};
