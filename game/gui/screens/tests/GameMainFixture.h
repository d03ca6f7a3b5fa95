#pragma once
// The in-game main window over the headless window manager: a World with a
// human player 1 (the client's own) owning one unit, a computer player 2, a
// started client and the main window on the manager at 800 x 600.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/screens/KeyBindings.h"
#include "game/gui/screens/WBarter.h"
#include "game/gui/screens/WChat.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameMenu.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WLoot.h"
#include "game/gui/screens/WPauseWin.h"
#include "game/gui/screens/WSpeech.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/gui/screens/WSteal.h"
#include "game/gui/screens/WTalVorn.h"
#include "game/net/Client.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace gamemaintest {

/// A file of the starter data as the game reads it; empty when it is missing.
inline std::string starterBytes(const std::string& relative) {
    std::ifstream in(QEL_STARTER_DATA "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// The entries of the bar's message list as the player reads them: the
/// list's bullet and each line's break taken off, blank lines left out.
inline std::vector<std::string> barEntries(WGameMain& main) {
    std::vector<std::string> lines;
    for (const MarkupLine& line : main.gameBar->messageList()->markup().lines()) {
        std::string text = line.text.c_str();
        std::erase(text, '\x7f');
        std::erase(text, '\n');
        if (!text.empty()) lines.push_back(text);
    }
    return lines;
}

class GameMainTest : public controltest::ControlTest {
protected:
    static constexpr std::int32_t kOwnId = 7;

    GameMainTest() : GameMainTest(std::vector<std::string>()) {}
    /// The same with these files of the starter data served before the window is built.
    explicit GameMainTest(const std::vector<std::string>& starterFiles) {
        for (const std::string& name : starterFiles) useStarterFile(name);
        manager.setSize(Point(800, 600));
        world->map.setPlayArea(Box3(0, 0, 0, 2000, 64, 2000));
        worldtest::makePlayers(*world, 3);
        world->players[1].info.networkId = kOwnId;
        client.ownPlayer.networkId = kOwnId;
        client.started = true;
        unit = worldtest::TestUnit::create(Vector3(10.0f, 0.0f, 10.0f));
        worldtest::give(*world, unit, 1);
        WGameMain::quitQuestion() = [this](WWindow*) {
            ++questions;
            pausedWhileAsked = world->paused != 0;
            return answer;
        };
        main = new WGameMain(&manager, client);
        useStarterBindings();
    }
    /// Serves the starter data's file under its own name.
    void useStarterFile(const std::string& relative) { files.set(relative, starterBytes(relative)); }
    ~GameMainTest() override {
        delete main;
        WGameMain::quitQuestion() = nullptr;
        inGameScreenFactories() = InGameScreenFactories();
    }

    /// The starter bindings, as the game reads them from its data folder.
    void useStarterBindings() {
        const std::string text = starterBytes("keys.cfg");
        main->keyBindings.clear();
        EXPECT_TRUE(main->keyBindings.parse(text.c_str(), String("keys.cfg")));
        main->scrollKeys = findScrollKeys(main->keyBindings);
    }
    void select(bool on) {
        if (on)
            unit->mapFlags |= MapObject::kMarked;
        else
            unit->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
    }
    /// The open screens, front to back of the placements.
    std::vector<std::string> openScreens() const {
        std::vector<std::string> names;
        for (const WindowPlacement& entry : main->placements) {
            if (dynamic_cast<WSquadEquip*>(entry.window) != nullptr) names.emplace_back("WSquadEquip");
            if (dynamic_cast<WLoot*>(entry.window) != nullptr) names.emplace_back("WLoot");
            if (dynamic_cast<WSteal*>(entry.window) != nullptr) names.emplace_back("WSteal");
            if (dynamic_cast<WOptionsWindow*>(entry.window) != nullptr) names.emplace_back("WOptionsWindow");
            if (dynamic_cast<WPauseWin*>(entry.window) != nullptr) names.emplace_back("WPauseWin");
            if (dynamic_cast<WKavdexScreen*>(entry.window) != nullptr) names.emplace_back("WKavdexScreen");
            if (dynamic_cast<WBarter*>(entry.window) != nullptr) names.emplace_back("WBarter");
            if (dynamic_cast<WBarterTable*>(entry.window) != nullptr) names.emplace_back("WBarterTable");
            if (dynamic_cast<WSpeech*>(entry.window) != nullptr) names.emplace_back("WSpeech");
            if (dynamic_cast<WTalVorn*>(entry.window) != nullptr) names.emplace_back("WTalVorn");
            if (dynamic_cast<WGameMenu*>(entry.window) != nullptr) names.emplace_back("WGameMenu");
        }
        return names;
    }

    worldtest::ScopedWorld world;
    Client client;
    worldtest::TestUnit* unit = nullptr;
    WGameMain* main = nullptr;
    std::int32_t answer = 2;
    std::int32_t questions = 0;
    bool pausedWhileAsked = false;
};

}  // namespace gamemaintest
