#pragma once
// The level editor as the title menu's "Level Editor" opens it (the client's
// editor mode), driven by a test: the smoke tests of the editor share it.

#include <functional>

#include "editor/LevelEditor.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WWindowManager.h"
#include "engine/time/TimeManager.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "main_menu/FrontEnd.h"

namespace editorsmoke {

/// Makes the program's front end open the level editor, calling the
/// driver's onTimer every 100 ms while it runs (a driver with a `manager`
/// field gets the window manager first); afterwards runs once the editor
/// has closed.
template <class Driver>
void openLevelEditorWith(Driver& driver, std::function<void()> afterwards = {}) {
    setFrontEndForTests([&driver, afterwards](WWindowManager* manager) {
        if constexpr (requires { driver.manager = manager; }) driver.manager = manager;
        leveleditor::registerLevelEditor({[manager] { return manager->root(); }, [] {}});
        RepeatTimer tick(EventCallback(&driver, &Driver::onTimer));
        tick.start(100, true);
        Client client;
        client.start(Client::EditorMode);
        if (afterwards) afterwards();
        clientScreenFactories() = ClientScreenFactories{};
    });
}

}  // namespace editorsmoke
