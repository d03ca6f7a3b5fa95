// Starting sound on the real backend where no device opens: ALSA asked for a
// device it does not know complains on the standard error, as it does on a
// machine without a sound card.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/log/MessageLog.h"
#include "engine/report/LogStream.h"
#include "engine/sound/SoundManager.h"
#include "platform/sound/Sound.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Everything written to the standard error while alive.
class TerminalCapture {
public:
    TerminalCapture() {
        // Flushes first, so text buffered earlier still goes to the real standard error. The
        // redirection works on the descriptor, not on the stream object, and so also catches
        // libraries that write to it directly.
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~TerminalCapture() { restore(); }
    // Puts the descriptor back and returns the text. It may be called more than once: the first
    // call sets saved_ to -1, and later ones, the destructor's included, just return the text
    // already read.
    std::string restore() {
        if (saved_ < 0) return text_;
        // Text still in the stream's buffer must reach the temporary file before the descriptor is
        // switched back, or it would end up on the terminal.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        // The duplicated descriptor shares its file position with file_, so reading would
        // otherwise begin at the end of what was written.
        std::rewind(file_);
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text_ += static_cast<char>(c);
        std::fclose(file_);
        return text_;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

TEST(SoundOffSmokeTest, theLibrariesComplaintsGoToTheMessageLogAndOneLineSaysSoundIsOff) {
    const char* backend = std::getenv("QEL_BACKEND");
    const std::string previousBackend = backend != nullptr ? backend : "";
    setenv("QEL_BACKEND", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "qel_no_such_device", 1);
    resetMessageLogForTests();
    testsupport::WarningCapture warnings;
    std::string logStream;
    // The writer refers to the local logStream, so the previous one has to be put back before this
    // test returns.
    const LogStreamWriter previous = setLogStreamWriter([&logStream](const char* text) { logStream += text; });
    TerminalCapture terminal;
    SoundManager manager;
    const bool started = manager.init();
    // Output and environment are restored before the first check, so a failing check cannot leave
    // them changed for later tests.
    const std::string printed = terminal.restore();
    setLogStreamWriter(previous);
    manager.uninit();
    unsetenv("AUDIODEV");
    unsetenv("SDL_AUDIODRIVER");
    if (backend != nullptr) {
        setenv("QEL_BACKEND", previousBackend.c_str(), 1);
    } else {
        unsetenv("QEL_BACKEND");
    }

    EXPECT_FALSE(started);
    EXPECT_EQ(printed, "") << "nothing of the libraries' own on the terminal";
    EXPECT_EQ(logStream.rfind("Sound is off: ", 0), 0u) << logStream;
    // The first newline must be the last character, which allows exactly one line. For an empty
    // string both sides would be npos and compare equal, so the prefix check above is what rules
    // that out.
    EXPECT_EQ(logStream.find('\n'), logStream.size() - 1) << "one line: " << logStream;
    EXPECT_TRUE(warnings.contains("Digital Driver Init Failed"));
    bool alsaLogged = false;
    for (const String& line : messageLog()) alsaLogged |= std::string(line.c_str()).find("ALSA") != std::string::npos;
    EXPECT_TRUE(alsaLogged) << "the complaints are kept in the message log";
    resetMessageLogForTests();
}

}  // namespace
