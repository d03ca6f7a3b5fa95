#pragma once
// What the control tests share: a window manager without a display, mouse
// input through its handlers in screen coordinates, a receiver that keeps a
// copy of every event posted to it, and images served from memory.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/event/EventManager.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "engine/window/MouseEvent.h"
#include "platform/os/Os.h"
#include "tests/support/MemoryFiles.h"

namespace controltest {

/// Keeps a copy of every event it is sent.
class Receiver : public EventHandler {
public:
    void take(Event* event) { events.push_back(event->clone()); }
    template <typename E>
    std::vector<const E*> of() const {
        std::vector<const E*> found;
        for (const auto& e : events) {
            if (auto* typed = dynamic_cast<const E*>(e.get())) found.push_back(typed);
        }
        return found;
    }
    EventCallback callback() { return EventCallback(this, &Receiver::take); }

    std::vector<std::unique_ptr<Event>> events;
};

/// A list item that counts its deletions.
class CountedItem : public WListItem {
public:
    CountedItem(Point size, int* deleted, const EventCallback& onSelect = EventCallback(),
                const EventCallback& onActivate = EventCallback())
        : WListItem(size, onSelect, onActivate), deleted_(deleted) {}
    ~CountedItem() override { ++*deleted_; }

private:
    int* deleted_;
};

/// A ZAR image of the size: opaque white, or clear where the mask says so.
inline std::string zarImage(Point size, bool (*clear)(Point) = nullptr) {
    Image32 image(size);
    {
        ImageLock lock(image);
        for (std::int32_t y = 0; y < size.y; ++y) {
            for (std::int32_t x = 0; x < size.x; ++x) {
                const bool hole = clear != nullptr && clear(Point(x, y));
                image.setPixel(Point(x, y), hole ? Color(255, 255, 255, 0) : Color(255, 255, 255, 255));
            }
        }
    }
    ImageZAR zar(image, true);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

/// Drives the engine clock by hand for a test's timers, from tick 5000.
class ManualTicks {
public:
    ManualTicks() {
        platform::setTickSource([this] { return tick; });
        resetClockForTests();
        timeManager().resetForTests();
    }
    ~ManualTicks() {
        timeManager().resetForTests();
        platform::setTickSource(nullptr);
        resetClockForTests();
    }
    ManualTicks(const ManualTicks&) = delete;
    ManualTicks& operator=(const ManualTicks&) = delete;

    /// Moves the clock to ms after the start and fires the due timers.
    void runTo(std::uint32_t ms) {
        tick = 5000 + ms;
        timeManager().processEvents();
    }

    std::uint32_t tick = 5000;
};

class ControlTest : public testing::Test {
protected:
    ControlTest() : manager(nullptr, nullptr) {
        eventManager().resetForTests();
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(files.opener());
        manager.setSize(Point(300, 300));
    }
    ~ControlTest() override {
        flush();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        eventManager().resetForTests();
    }

    void press(Point at, std::uint8_t button = 1) {
        MousePressEvent event(at.x, at.y, button, 0, 0);
        manager.evtMousePress(&event);
    }
    void move(Point at) {
        MouseMoveEvent event(at.x, at.y, 0, 0);
        manager.evtMouseMove(&event);
    }
    void release(Point at, std::uint8_t button = 1) {
        MouseReleaseEvent event(at.x, at.y, button, 0, 0);
        manager.evtMouseRelease(&event);
    }
    void click(Point at, std::uint8_t button = 1) {
        press(at, button);
        release(at, button);
    }
    /// Delivers the deferred events.
    void flush() {
        while (eventManager()._flushEvents()) {
        }
    }

    testsupport::MemoryFiles files;
    WWindowManager manager;
    Receiver receiver;
};

}  // namespace controltest
