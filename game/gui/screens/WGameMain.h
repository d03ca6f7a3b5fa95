#pragma once
// The window in which a mission is played. It lays out the world view, the
// game bar and the clock, opens and closes every in-game screen through one
// dispatcher keyed by the window id, and is the World's handler while it
// exists. The client builds it on the front end's root and runs it modally;
// its tick runs the client's, so the game advances with its frames.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/gui/WWindow.h"
#include "engine/time/TimeManager.h"
#include "game/gui/screens/KeyBindings.h"
#include "game/net/Client.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/WorldPauseHolder.h"

class ButtonPressEvent;
class WEffectButton;
class WBarter;
class WBarterTable;
class WGameBar;
class WGameWorld;
class WSpeech;
class WMessageDisplay;
class WLoot;
class WSteal;
class WTalVorn;
class WSaveLoad;
class WSquadEquip;
class WOptionsWindow;
class WPauseWin;
class WKavdexScreen;
class WPlayerList;
class WText;

/// One open in-game screen and how it is placed (anchor codes as in arrangeGameWindows).
struct WindowPlacement {
    /// Cleared by the main window when the screen is removed.
    WWindow* window = nullptr;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t hAnchor = 0;
    std::int32_t vAnchor = 0;
    bool keepOpen = false;
};

/// The screens that live above the screens library (the character and recruit
/// screens of the front end), registered by the front end.
struct InGameScreenFactories {
    std::function<WWindow*(WWindow* parent, EntityHandle unit, std::int32_t mode)> character;
    std::function<WWindow*(WWindow* parent, Client& client, WGameWorld* worldView, EntityHandle recruiter)> recruit;
    /// The character screen's done (true) or cancel (false); empty, the screen just closes.
    std::function<void(WWindow* screen, bool done)> finishCharacter;
};
InGameScreenFactories& inGameScreenFactories();

class WGameMain : public WWindow, public ClientWindow, public InGameWindow {
public:
    /// The vertical anchor that centres a 472-pixel column above the bar.
    static constexpr std::int32_t kColumnAnchor = 654;

    WGameMain(WWindow* parent, Client& client);
    ~WGameMain() override;

    /// The one main window, or null.
    static WGameMain* current();
    /// The quit question; answers 1 for yes. Tests set it; empty, the game's message box asks.
    static std::function<std::int32_t(WWindow* parent)>& quitQuestion();
    /// Runs a save or load screen modally and answers its result. Tests set it; empty, the screen's loop.
    static std::function<std::int32_t(WSaveLoad& screen)>& saveLoadRun();
    /// Told each bound action a key runs, before it runs (tests watch the key bindings).
    static std::function<void(const String& action)>& keyActionHeard();

    // ---- The dispatcher --------------------------------------------------------
    std::int32_t currentWindowId() const override { return windowId; }
    void openWindow(std::int32_t id) override;
    /// openWindow(0) when the id is the current one, else openWindow(id).
    void toggleWindow(std::int32_t id);
    void showPlayerList(bool show) override;
    void arrangeGameWindows();
    /// The key action "save" (Ctrl+S until the bindings exist): the save screen
    /// over the game, its new save pictured from the world view. Not in a network game.
    void openSaveScreen();
    /// The key action "load" (Ctrl+L): a save chosen on the load screen becomes
    /// the front end's pending load and the game window closes.
    void openLoadScreen();

    // ---- InGameWindow ------------------------------------------------------------
    /// Runs modally; once it returns the window leaves the client, which may go before it is deleted.
    std::int32_t run() override;
    void closeGame(std::int32_t result) override { tryClose(result); }
    bool viewSettled() const override;
    /// The viewer's view glides there (a joined network game's leader).
    void glideViewTo(Player* player, const Vector3& position) override;
    void centreViewAt(const Vector3& position) override;
    EntityHandle lootTarget() const override;
    EntityHandle stealVictim() const override;
    EntityHandle barterTrader() const override;
    bool speechOpen() const override { return speech != nullptr; }
    /// Every second of game time while the exit grids are on: once the squad
    /// stands on them, arms the world-map exit, which holds the ticks.
    void afterTick() override;
    void jamMinimap(bool on) override;
    void pingMinimap(const Integer3& cell, const ColorVector& colour) override;
    void hideGameWindow() override { hide(); }
    void showGameWindow() override { show(); }
    /// Arms exitTimer: one shot, 1 ms.
    void armWorldMapExit() override { exitTimer.start(1, false); }
    /// Arms movieTimer: one shot, 1 ms.
    void armMovieTimer() override { movieTimer.start(1, false); }
    /// movieTimer's callback, and the wrist computer's archives: the queued
    /// movies play in a movie window over this one while the World waits.
    void playQueuedMovies(Event* event);
    /// Also while closing and while the world-map exit is armed.
    bool holdsTicks(bool livePlayer) const override;
    /// The open tutor reads the debrief out from its first entry.
    void readDebriefAloud() override;

    // ---- WorldHandler --------------------------------------------------------------
    /// Only in a game this machine hosts and for the viewer; a saved game
    /// outside a vehicle site and without the campaign's clock keeps its camera.
    void centreViewOn(Player* player, const Vector3& position) override;
    void focusEntity(Player* player, EntityHandle entity) override;
    bool isEntityOnScreen(Player* player, EntityHandle entity) override;
    /// Only for the viewer.
    void openSquadEquip(Player* player) override;
    Player* getViewingPlayer() override;
    /// The viewer's hurt member: a magenta blip on the minimap and its tab's flash.
    void onMemberHurt(Player* player, EntityHandle attacker, EntityHandle member) override;
    void onMemberAlert(Player* player, EntityHandle target, EntityHandle member) override;
    /// Only for the viewer's first selected unit.
    void openLoot(EntityHandle actor, EntityHandle target) override;
    /// Noted during the tick; the count is asked after the frame (a modal
    /// keypad inside the tick would run frames within the frame).
    void requestItemQuantity(EntityHandle actor, EntityHandle item) override;
    /// As openLoot, on the steal screen.
    void openSteal(EntityHandle thief, EntityHandle victim) override;
    /// The viewer's character trades; never in a multiplayer game or a replay.
    void openBarter(EntityHandle character, EntityHandle trader) override;
    void openGamble(EntityHandle character, EntityHandle trader) override;
    void closeGameWindows(Player* player) override;
    /// Multiplayer only: the outcome for the end screens, then the window closes 3 s later.
    void onMissionEnd() override;
    /// The view's centre: the camera.
    void getListenerPosition(Vector3& position) override;
    void showEntityPopup(EntityHandle entity, const String& text, const std::uint32_t& colour) override;
    bool showEntitySpeech(EntityHandle entity, const String& text, const std::uint32_t& colour) override;
    /// Dropped above "game.messageFlow"; for the game view a screen line, else a line of the bar.
    void showMessage(const String& text, std::int32_t level, bool shownOnView, std::uint32_t colour) override;
    void openKavdex() override { openWindow(kWristComputer); }
    /// Not in a multiplayer game: the speech window, the partner marked as selected meanwhile.
    void openDialogue(EntityHandle talker, EntityHandle partner, const String& text) override;
    /// Reveals the campaign's newly opened missions and shows their briefings.
    void openKavdexCampaign(std::int32_t unused, std::int32_t unusedToo) override;
    /// Not in a multiplayer game.
    void openRecruit(std::int32_t unused, EntityHandle recruiter) override;
    /// Dropped above "game.messageFlow"; the viewer's entity's text goes to the bar, without a box.
    void showEntityMessage(EntityHandle entity, const String& text, std::int32_t kind, std::int32_t value,
                           std::uint32_t colour) override;
    /// The tutor with the text, under its title unless that is "***" or empty.
    bool showTextPopup(const String& title, const String& text) override;
    /// Only for the viewer.
    void playPlayerSound(Player* player, const String& name) override;
    /// The music categories from the hostile characters in combat with the viewer's.
    void updateThreatLevels() override;
    /// The speech window's partner that openDialogue marked as selected; undone when the window goes.
    EntityHandle markedSpeechPartner;

    // ---- WWindow ----------------------------------------------------------------------
    void draw(DrawContext&) override {}
    bool canClose() override { return !inputBlocked; }
    void removeChild(WWindow* child) override;
    void tick() override;
    /// The view's pick follows the pointer where the view hears no move of it.
    void pickUnderPointer();
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    bool onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;

    // ---- Key actions ---------------------------------------------------------------------
    /// Runs the named action; an unknown name does nothing.
    void runKeyAction(const String& action);
    /// The release half of the hold actions.
    void endKeyAction(const String& action);
    /// Ends the turn of the squad (the turn's entity) or of each selected living unit.
    void endTurn(bool squad);
    /// Starts turn-based combat in real time, ends it on the local player's turn; not in multiplayer.
    void toggleTurnBased();
    /// A campaign meeting run in real time in a game of one player: its note offers turns by Return.
    bool opensMeetingInRealTime() const;
    void swapHands();
    /// The unit's equipment; a driver's, the vehicle's loot screen. Only for the first selected unit.
    void toggleInventory(EntityHandle unit);
    /// The selected member a member's screen (inventory, sheet, skills) is
    /// for; with nobody selected the squad's first, selected as its tab
    /// would: the screen's button or key never does nothing.
    EntityHandle memberForScreen();
    /// The game clock's date as a message.
    void printDate();
    /// Selects the next squad member after the last selected that is no vehicle, wrapping.
    void cycleMembers();
    /// The developer's god mode: the damage rules change outside the commands, so no replay is kept.
    void toggleGodMode();
    /// Backwards while a Shift key is down.
    void cycleWeaponModes();
    void reloadWeapons();
    /// Arms or disarms the aimed shot of each selected unit whose weapon mode allows one.
    void toggleTargetedShot();
    /// Reads the binding file the options name (else "keys.cfg") and finds the scroll keys.
    void loadKeyBindings();
    /// "locale/gui/help.txt" in the tutor over the game; nothing without the file.
    void showHelp();

    // ---- Quick save ---------------------------------------------------------------------
    /// False in a network game, in tough-guy mode outside a bunker, and without a living member of the viewer.
    bool canSave() const;
    /// Saves to the one quick-save file, the game paused and the keys held meanwhile.
    void quickSave();
    /// The quick-save file becomes the pending load and the game window closes.
    void quickLoad();

    // ---- Status icons ----------------------------------------------------------------------
    /// The twenty effect icons and two notice icons, hidden until a unit has effects.
    void createStatusIcons();
    /// The single selected unit's effects and notices; lays out again when they change.
    void updateStatusIcons();
    /// Effects in rows from the top left, notices in a row just above the bar.
    void layoutStatusIcons();
    /// Shows the status icon unless an open in-game window lies over it.
    void showUnlessCovered(WEffectButton& icon);
    /// The objective notice opens the briefings, the sneak notice ends sneaking, the rest the character screen.
    void onStatusIconClick(ButtonPressEvent* event);

    // ---- ClientWindow --------------------------------------------------------------------
    void onChatMessage(std::int32_t playerId, const String& body, const String& line, bool team) override;
    /// Only entities of the speaking player speak: the client sends others to onChatMessage.
    void onEntityChatMessage(std::int32_t playerId, EntityHandle speaker, const String& text) override;

    Client& client;
    WGameWorld* worldView = nullptr;
    WGameBar* gameBar = nullptr;
    /// Created hidden; nothing in the game shows it.
    WMessageDisplay* messageDisplay = nullptr;
    // The open screens, null while closed.
    WSquadEquip* squadEquip = nullptr;
    WLoot* loot = nullptr;
    WSteal* steal = nullptr;
    WBarter* barter = nullptr;
    WBarterTable* barterTable = nullptr;
    WWindow* recruit = nullptr;
    /// Whom the next recruit screen recruits for.
    EntityHandle recruiter;
    WOptionsWindow* options = nullptr;
    WTalVorn* skillChooser = nullptr;
    WWindow* character = nullptr;
    WKavdexScreen* kavdex = nullptr;
    WSpeech* speech = nullptr;
    WPauseWin* pauseWindow = nullptr;
    /// The player's key bindings: key strings to action names.
    Dictionary keyBindings;
    /// The keys of "scrollUp", "scrollDown", "scrollLeft", "scrollRight"; 0 for none.
    ScrollKeys scrollKeys{};
    std::int32_t windowId = kGameView;
    std::vector<WEffectButton*> effectIcons;
    std::vector<WEffectButton*> noticeIcons;
    /// The key words shown now, in display order.
    std::vector<String> effectKeys;
    std::vector<String> noticeKeys;
    /// Set while a quick save runs.
    bool inputBlocked = false;
    RepeatTimer quickSaveCooldown;
    RepeatTimer endGameTimer;
    RepeatTimer exitTimer;
    RepeatTimer movieTimer;
    RepeatTimer clockTimer;
    WText* clockText = nullptr;
    WPlayerList* playerList = nullptr;
    /// How many of the item the actor takes; 0 cancels. Unset: the count keypad asks.
    std::function<std::int32_t(EntityHandle actor, EntityHandle item)> askMoveCount;
    /// Null until Control+F first shows it.
    WWindow* framesBox = nullptr;
    std::vector<WindowPlacement> placements;
    /// Run at the start of each frame, before the client's tick: the display
    /// run paces the game and ends it there. False skips this frame's client
    /// tick (the run steps one tick per due frame).
    std::function<bool()> beforeFrame;

private:
    /// The pause window's hold on the World, given back when another window opens.
    WorldPauseHolder pauseWindowPause_;
    /// Creates the id's screens; false when the id needs a unit and none is selected.
    bool createScreens(std::int32_t id, EntityHandle unit);
    void place(WWindow* window, std::int32_t dx, std::int32_t dy, std::int32_t hAnchor, std::int32_t vAnchor,
               bool keepOpen = false);
    void clearScreenPointers();
    /// Calls the visitor with a reference to each open-screen pointer.
    template <class Visit>
    void forEachScreen(Visit visit);
    std::int32_t runSaveLoadScreen(WSaveLoad& screen);
    /// While a trade is on the table no game is saved: the player is told why.
    bool refusesSaveDuringTrade();
    /// The quit confirmation: yes opens the title menu.
    void askQuit();
    void layOut(const Point& size);

    void updateClockText(Event* event);
    void closeAfterMultiplayerEnd(Event* event);
    void onExitTimer(Event* event);
    /// Every living squad member of the viewer (or the vehicle it rides)
    /// stands on an exit grid or gathered close behind a mate who does.
    bool squadOnExitGrids();
    /// Some of these stand on an exit grid, and each of the others within
    /// kExitGatherReach of one who leaves.
    static bool squadGathersAtExit(const std::vector<Entity*>& standing);
    /// World units between two members that leave together.
    static constexpr float kExitGatherReach = 3.0f;
    /// Leaves the mission for the world map (closes the game window until the campaign screens exist).
    void exitToWorldMap();
    /// The window and log keys that come before the bindings; true when the key is done.
    bool runFixedKey(std::uint8_t key, std::uint16_t modifiers);
    /// The developer's Control keys outside multiplayer; true when the key is done.
    bool runDeveloperKey(std::uint8_t key, std::uint16_t modifiers);
    /// Return (done) or Escape (cancel) on the character screen.
    void finishCharacterScreen(bool done);
    /// Control+F: the frames-per-second box, made at the first press.
    void toggleFramesBox();
    /// A chat bar over the game bar: team (mode 1), whisper (mode 2) or to all (mode 0).
    void openChatBar(bool team, bool whisper);
    /// A line at the end of the game bar's messages.
    void showBarText(const String& text);
    /// Sets the world view's key-scroll flag of the scroll key's slot.
    /// The frame's cursor: the edge scroll's arrow over the window, else the view's choice under the pointer.
    void showFrameCursor();
    void setKeyScroll(std::size_t slot, bool on);
    /// The wrist computer's state at mission start; opens it over fresh data entries.
    void prepareWristComputer();
    /// Asks the counts noted during the tick; a request whose actor or item has gone is dropped.
    void askPendingCounts();
    /// The barter (6) or gamble (7) screens with the trader.
    void openTradeScreen(std::int32_t id, EntityHandle character, EntityHandle trader);
    /// The speech window has gone: the partner it marked is no longer selected nor spoken to.
    void releaseSpeechPartner();
    /// Centres and remembers a player list.
    void adoptPlayerList(WPlayerList* list);

    /// The parties and the dropped item of the trade screen being opened: the
    /// screen it replaces clears the shared dropped item when it closes.
    struct TradeOpening {
        EntityHandle character;
        EntityHandle trader;
        EntityHandle item;
        bool pending = false;
    };
    TradeOpening tradeOpening_;
    /// The item-count requests of the last tick: actor and item.
    std::vector<std::pair<EntityHandle, EntityHandle>> pendingCounts_;
    /// The key whose binding runs now (0 outside a key press).
    std::uint8_t keyInAction_ = 0;
    /// Set when the run has returned: the client is not touched any more.
    bool runEnded_ = false;
    /// A fresh mission's opening view still waits for the squads.
    bool startViewPending_ = false;
    /// The mission has been left for the world map.
    bool leftForWorldMap_ = false;

    /// The world view's rectangle above the bar, for the size.
    Rect viewRect(const Point& size) const;
};
