#include "std_app/Application.h"

#include "engine/profile/Profile.h"

void Application::run() {
    exitCode_ = 0;
    bool running = false;
    loop(running);
}

void Application::quit() { exitCode_ = 1; }

void Application::loop(bool& running) {
    static Profile section("Application::loop");
    ProfileScope scope(&section);
    running = true;
    // A window that closes or quits during one step ends the loop before the next.
    for (;;) {
        processEvents();
        if (ended(running)) break;
        process();
        if (ended(running)) break;
        draw();
        if (ended(running)) break;
        waitForNextFrame();
    }
    running = false;
}

void Application::runOneFrame() {
    processEvents();
    process();
    draw();
}
