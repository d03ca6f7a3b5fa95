#pragma once
// The log stream: the one File that receives the program's diagnostic lines
// (start-up progress, warnings, fatal texts, the profiling report). Setting it
// also routes the reporters' log-stream writes to it.

#include <cstdint>

#include "engine/file/File.h"

/// A File over the process's standard streams: writes go to standard output,
/// reads come from standard input. One instance exists and is never freed.
class DebugFile : public File {
public:
    static DebugFile& instance();

    String className() const override;

    /// Reads the whole block from standard input; answers the bytes read.
    std::int32_t read(void* buffer, std::int32_t count) override;
    /// Writes the bytes to standard output; answers the bytes written.
    std::int32_t write(const void* buffer, std::int32_t count) override;
    std::int32_t size() override { return 0; }
    std::int32_t tell() override { return 0; }
    std::int32_t flush() override;

private:
    DebugFile();
};

/// The current log stream (no new reference). Standard output (the DebugFile)
/// until another file is set.
File* getLogStream();

/// Releases the current log stream and retains the file as the new one; null
/// goes back to standard output.
void setLogStream(File* file);
