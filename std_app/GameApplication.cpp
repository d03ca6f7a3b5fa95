/*
 * Runs the front end as the game's main loop and lets only the outermost process step do its work.
 */
#include "std_app/GameApplication.h"

#include "engine/profile/Profile.h"
#include "main_menu/FrontEnd.h"

void GameApplication::run() {
    exitCode_ = 0;
    runFrontEnd(windowManager());
}

bool GameApplication::process() {
    static Profile section("GameApplication::process");
    ProfileScope scope(&section);
    if (processing_) return false;
    processing_ = true;
    bool answer = false;
    try {
        answer = StandardApplication::process();
    } catch (...) {
        // A throw must clear the flag too, or every later process step would be skipped.
        processing_ = false;
        throw;
    }
    processing_ = false;
    return answer;
}

void GameApplication::resetGuardsForTests() {
    processing_ = false;
    StandardApplication::resetGuardsForTests();
}
