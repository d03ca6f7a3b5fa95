/*
 * Sets up and clears the process-wide state that game data needs: file manager, dictionary opener,
 * entity classes and rule tables. StarterData does both for a scope, while endGame() also disposes
 * of the current World.
 */
#include "tests/support/game/StarterData.h"

#include <utility>

#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/World.h"
#include "script/TriggerManager.h"

namespace gametest {

Dictionary::FileOpener readGameData(const String& searchPath) {
    // The search path and the opener are in place before load() runs, so files it opens through
    // the dictionary come from this path.
    fileManager().setSearchPath(searchPath);
    Dictionary::FileOpener previous =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    registerEntityClasses();
    gameData().load();
    return previous;
}

void endGame() {
    if (theWorld != nullptr) {
        theWorld->endMission();
        delete theWorld;
        theWorld = nullptr;
    }
    resetTriggerActionState();
    gameData().resetForTests();
    fileManager().resetForTests();
    // Leaves an empty opener, not the earlier one, which only the caller of readGameData holds.
    Dictionary::setFileOpener({});
}

StarterData::StarterData() {
    fileManager().resetForTests();
    previousOpener_ = readGameData(String(QEL_STARTER_DATA));
}

StarterData::~StarterData() {
    gameData().resetForTests();
    fileManager().resetForTests();
    Dictionary::setFileOpener(std::move(previousOpener_));
}

}  // namespace gametest
