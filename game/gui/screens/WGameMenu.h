#pragma once
// The in-game menu: the keys help, saving, loading, the options, the exit and
// done. It holds one pause level of the World from its construction to its
// close (or its deletion when never closed); the save and load screens run
// on top of it and return to it.

#include <cstdint>
#include <functional>

#include "engine/gui/WPicture.h"
#include "game/world/WorldPauseHolder.h"

class ButtonPressEvent;
class WGameMain;
class WQELButton;

class WGameMenu : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/menu";

    /// On the main window, which owns it and outlives it.
    explicit WGameMenu(WGameMain& main);
    ~WGameMenu() override;

    /// The load question; answers the pressed button's flag. Tests set it;
    /// empty, the game's message box asks.
    static std::function<std::int32_t(WWindow* parent)>& loadQuestion();

    void onClose() override;

    void onKeysHelp(ButtonPressEvent* event);
    void onSaveGame(ButtonPressEvent* event);
    void onLoadGame(ButtonPressEvent* event);
    void onOptions(ButtonPressEvent* event);
    void onExit(ButtonPressEvent* event);
    void onDone(ButtonPressEvent* event);

    WQELButton* keysHelpButton = nullptr;
    WQELButton* saveButton = nullptr;
    WQELButton* loadButton = nullptr;
    WQELButton* optionsButton = nullptr;
    WQELButton* exitButton = nullptr;
    WQELButton* doneButton = nullptr;

private:
    /// Runs once: at the close, or at the deletion of a menu never closed.
    void releasePause();

    WGameMain& main_;
    WorldPauseHolder worldPause_;
};
