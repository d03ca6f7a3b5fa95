#include "engine/file/LogStream.h"

#include <cstdio>
#include <cstring>

#include "engine/report/LogStream.h"

namespace {

// A plain pointer, so that it outlives every static destructor: a report
// made while the program exits still finds either a file or nothing.
File* currentLogFile = nullptr;
bool writingToLog = false;

/// Releases the log stream at exit.
struct LogStreamRelease {
    ~LogStreamRelease() {
        File* file = currentLogFile;
        currentLogFile = nullptr;
        if (file != nullptr) file->release();
    }
};
LogStreamRelease logStreamRelease;

void writeToLogFile(const char* text) {
    File* file = currentLogFile;
    // A file that reports while it writes would come back here.
    if (file == nullptr || writingToLog) {
        std::fputs(text, stdout);
        std::fflush(stdout);
        return;
    }
    writingToLog = true;
    file->write(text, static_cast<std::int32_t>(std::strlen(text)));
    // A fatal report ends the process right after its line: nothing may stay held.
    file->flush();
    writingToLog = false;
}

}  // namespace

DebugFile::DebugFile() {
    // An extra reference, so that releases never free it.
    retain();
}

DebugFile& DebugFile::instance() {
    static DebugFile* const file = new DebugFile();
    return *file;
}

String DebugFile::className() const { return String("DebugFile"); }

std::int32_t DebugFile::read(void* buffer, std::int32_t count) {
    if (count < 0) return -1;
    return static_cast<std::int32_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), stdin));
}

std::int32_t DebugFile::write(const void* buffer, std::int32_t count) {
    if (count < 0) return -1;
    return static_cast<std::int32_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), stdout));
}

std::int32_t DebugFile::flush() { return std::fflush(stdout) == 0 ? 0 : -1; }

File* getLogStream() { return currentLogFile != nullptr ? currentLogFile : &DebugFile::instance(); }

void setLogStream(File* file) {
    if (file != nullptr) file->retain();
    File* previous = currentLogFile;
    currentLogFile = file;
    if (previous != nullptr) previous->release();
    if (file != nullptr) {
        setLogStreamWriter(&writeToLogFile);
    } else {
        setLogStreamWriter(LogStreamWriter());
    }
}
