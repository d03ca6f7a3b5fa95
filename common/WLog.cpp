#include "common/WLog.h"

#include "engine/gui/ControlSupport.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"

WLog::WLog(WWindow* parent) : WDialog(parent, Rect(0, 0, 800, 200), String("Log")), textBox_(nullptr) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    textBox_ = new WTextList(this, Rect(5, 30, w - 5, h - 5), controls::styleOf(*this).font_console);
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
    // Log lines hold whatever was reported: shown as written, each on its own line.
    textBox_->append(quoteMarkup(text) + "\n", 1);
}
