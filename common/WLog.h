#pragma once
// The developer's view of the message log: every stored message, one per
// line, and each new one as the log stores it. At most one is open.

#include "engine/gui/WDialog.h"
#include "engine/log/MessageLog.h"

class WTextBox;

class WLog : public WDialog, public LogSink {
public:
    /// Shows the whole log and becomes the open log window; one open before is closed.
    explicit WLog(WWindow* parent);
    /// Stops receiving messages when it is the open log window.
    ~WLog() override;

    void addLine(const String& text) override;

    WTextBox* textBox() const { return textBox_; }

private:
    WTextBox* textBox_;
};
