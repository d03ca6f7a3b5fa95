#include "common/WLog.h"

#include "common/WTextBox.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"

WLog::WLog(WWindow* parent) : WDialog(parent, Rect(0, 0, 800, 200), String("Log")), textBox_(nullptr) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    textBox_ = new WTextBox(this, Rect(5, 30, w - 5, h - 5));
    new WButton(this, Rect(w - 25, 5, w - 5, 25), EventCallback(this, &WWindow::closeOk), String("X"));
    for (const String& message : messageLog()) addLine(message);
    if (auto* open = dynamic_cast<WLog*>(logWindow()); open != nullptr && open != this) {
        // It leaves the log at once; it goes from the tree at the next frame.
        setLogWindow(nullptr);
        open->close(16);
    }
    setLogWindow(this);
}

WLog::~WLog() {
    if (logWindow() == this) setLogWindow(nullptr);
}

void WLog::addLine(const String& text) {
    // A message ends with its own line break: one box line per text line, no blank after it.
    const char* start = text.c_str();
    const char* end = start + text.length();
    while (start < end) {
        const char* stop = start;
        while (stop < end && *stop != '\n') ++stop;
        textBox_->addLine(String(start, static_cast<std::uint32_t>(stop - start)));
        start = stop < end ? stop + 1 : stop;
    }
}
