#pragma once
// The log stream: where diagnostic lines go (start-up progress, warnings,
// fatal texts). Until the stream is a file of its own it is a replaceable
// writer; standard output is the writer at start-up.

#include <functional>

/// Receives each text written to the log stream.
using LogStreamWriter = std::function<void(const char* text)>;

/// Writes the text to the log stream; null writes nothing.
void logStreamWrite(const char* text);

/// Replaces the log stream's writer and answers the previous one; an empty
/// writer restores standard output.
LogStreamWriter setLogStreamWriter(LogStreamWriter writer);
