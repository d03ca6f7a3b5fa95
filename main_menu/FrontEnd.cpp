#include "main_menu/FrontEnd.h"

#include <utility>

#include "common/Language.h"
#include "engine/file/LogStream.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"

namespace {

std::function<void(WWindowManager*)>& testRunner() {
    static std::function<void(WWindowManager*)> runner;
    return runner;
}

/// Stands where the title menu will be: closes itself after a few frames.
class WEmptyFrontEnd : public WWindow {
public:
    explicit WEmptyFrontEnd(WWindow* parent) : WWindow(parent, parent->rect()) {}

    void tick() override {
        ++frames_;
        if (frames_ >= kFrontEndFrames) close(0);
    }

    std::int32_t frames() const { return frames_; }

private:
    std::int32_t frames_ = 0;
};

}  // namespace

void setFrontEndForTests(std::function<void(WWindowManager*)> runner) { testRunner() = std::move(runner); }

void runFrontEnd(WWindowManager* windowManager) {
    if (testRunner()) {
        testRunner()(windowManager);
        return;
    }
    if (windowManager == nullptr) return;
    const String title = Language::interfaceTexts.lookup(String("title"));
    getLogStream()->printf("Front end: no title menu yet for \"%s\"; running %d frames\n", title.c_str(),
                           kFrontEndFrames);
    auto* screen = new WEmptyFrontEnd(windowManager->root());
    screen->execute();
    // The screen stays in the tree until the next frame's deletions or the
    // window manager's end, whichever comes first.
    getLogStream()->printf("Front end: done after %d frames\n", screen->frames());
}
