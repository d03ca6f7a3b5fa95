/*
 * Drives a password box without a player: it sets up a window manager on a headless 800 by 600
 * display, opens the host dialog or the join box, and feeds it mouse and key events. The input is
 * queued as closures before execute() is called, because that call returns only once the box is
 * done. TypingLoop then runs one closure per frame, and the text is read from the box afterwards.
 */
#include "main_menu/netpeer/TypedPassword.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <string>

#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ApplicationLoop.h"
#include "engine/gui/WWindowManager.h"
#include "engine/object/Ref.h"
#include "engine/style/Style.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"
#include "game/gui/setup/WHostBoxes.h"

namespace {

constexpr std::uint8_t kLeftButton = 1;
// Ends the loop after 200 frames even if no step of the script closes the box, so a run cannot
// hang.
constexpr int kFrameBound = 200;

/// Frames of the box's modal loop, each running the next step of the script.
class TypingLoop : public ApplicationLoop {
public:
    void loop(bool& running) override {
        running = true;
        for (int frame = 0; running && frame < kFrameBound; ++frame) {
            manager->flushDeletes();
            deliver();
            if (!script.empty()) {
                // The step leaves the queue before it runs, so it may itself add to the script.
                const auto step = std::move(script.front());
                script.pop_front();
                step();
                deliver();
            }
            // The step or the events it caused may have ended the loop, in which case no further
            // tick or refresh is run.
            if (!running) break;
            manager->tick();
            manager->refresh();
        }
        running = false;
    }
    static void deliver() {
        // Repeats until a flush reports nothing more, so events posted by handlers are delivered
        // in the same frame.
        while (eventManager()._flushEvents()) {
        }
    }

    WWindowManager* manager = nullptr;
    std::deque<std::function<void()>> script;
};

void typeText(WWindowManager& manager, const String& text) {
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char typed = text[i];
        // Letters share the key code of their capital: 'a' is 97 and gives key 65, while the typed
        // character stays 97. Digits, capitals and the rest use their own code.
        const auto key = static_cast<std::uint8_t>(typed >= 'a' && typed <= 'z' ? typed - 32 : typed);
        KeyPressEvent press(0, static_cast<std::uint8_t>(typed), key, 0);
        manager.evtKeyPress(&press);
        KeyReleaseEvent release(0, static_cast<std::uint8_t>(typed), key, 0);
        manager.evtKeyRelease(&release);
    }
}

void clickCentre(WWindowManager& manager, const WWindow& window) {
    const Point origin = window.screenOrigin();
    // The window's centre in screen coordinates: an origin of 100 and a width of 50 give x = 125.
    const Point at(origin.x + window.width() / 2, origin.y + window.height() / 2);
    MouseMoveEvent move(at.x, at.y, 0, 0);
    manager.evtMouseMove(&move);
    MousePressEvent press(at.x, at.y, kLeftButton, 0, 0);
    manager.evtMousePress(&press);
    MouseReleaseEvent release(at.x, at.y, kLeftButton, 0, 0);
    manager.evtMouseRelease(&release);
}

}  // namespace

String typeIntoPasswordBox(bool host, const String& text) {
    // The boxes draw their pictures from the data tree.
    imageFormatManager().addStandardDevices();
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    if (!display->setMode(800, 600, 0)) return String();
    Ref<Style> style = makeRef<Style>();
    TypingLoop loop;
    WWindowManager manager(&loop, style.get());
    // Manager and loop need each other, so this half of the link is set after both exist. It must
    // be in place before execute(), as the loop uses the pointer without a check.
    loop.manager = &manager;
    if (!manager.openDisplay(display.get())) return String();
    String typed;
    std::int32_t answer = 0;
    if (host) {
        auto* box = new WCreateServerBox(&manager, String("netgame"));
        // The closure holds references to locals and to the caller's text, which stay valid
        // because it runs inside execute() below.
        loop.script.push_back([&manager, box, &text] {
            clickCentre(manager, *box->passwordBox);
            typeText(manager, text);
            clickCentre(manager, *box->okButton);
        });
        answer = box->execute();
        // Read before the manager's pending deletes are flushed below.
        typed = box->passwordBox->getText();
    } else {
        auto* box = new WPassBox(&manager);
        // Typed as the box opens: no click picks the field first.
        loop.script.push_back([&manager, box, &text] {
            typeText(manager, text);
            clickCentre(manager, *box->okButton);
        });
        answer = box->execute();
        typed = box->passwordBox->getText();
    }
    manager.flushDeletes();
    manager.closeDisplay();
    std::printf("notice: typed into the %s box, answered %d\n", host ? "host dialog's password" : "join password",
                static_cast<int>(answer));
    std::fflush(stdout);
    // Only the answer 4 counts as OK; after any other answer the typed text is dropped.
    return answer == 4 ? typed : String();
}
