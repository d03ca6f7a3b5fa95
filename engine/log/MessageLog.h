#pragma once
// The message log: the warning lines of this run, in the order stored. A line
// that repeats one of the last five stored is dropped. An open log window
// receives each stored line; the whole log is written to "/c:/qel_log.txt"
// at exit.

#include <string>
#include <vector>

#include "engine/string/String.h"

/// Where an open log window takes each newly stored text.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void addLine(const String& text) = 0;
};

/// The stored texts; it only grows while the program runs.
std::vector<String>& messageLog();

/// Stores the text unless it equals one of the last five stored (exactly,
/// case included); answers true when stored.
bool addLogMessage(const String& text);

/// The open log window registers itself here; null when none is open.
void setLogWindow(LogSink* window);
LogSink* logWindow();

/// The log file's bytes for the given texts: empty texts are skipped, one
/// final '\n' is dropped, and every text ends in "\r\n".
std::string messageLogFileBytes(const std::vector<String>& texts);

/// Writes the message log to "/c:/qel_log.txt"; nothing when it cannot be
/// opened (mode 2 through the file manager).
void writeMessageLog();

/// Empties the log and forgets the log window.
void resetMessageLogForTests();
