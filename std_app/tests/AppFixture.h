#pragma once
// A fresh process state for running the application in-process: drive C and
// the current folder at a temporary folder holding a "core" with the smallest
// text tables start-up accepts, the log stream captured in memory, every
// singleton reset before and after.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/file/LogStream.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "game/core/GameData.h"
#include "std_app/ApplicationReset.h"
#include "tests/support/GuiFiles.h"
#include "tests/support/TempDrive.h"

namespace apptest {

class AppFixture : public testing::Test {
protected:
    AppFixture() : currentFolder_(prepare(drive.path())) {
        resetApplicationStateForTests();
        setLogStream(log.get());
        writeLocaleTables();
        writeRuleTables();
        testsupport::writeGuiFiles(drive.path() / "core");
    }
    ~AppFixture() override {
        setLogStream(nullptr);
        resetApplicationStateForTests();
    }

    /// Every line written to the log stream so far.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        const std::string text(log->text().c_str(), log->text().length());
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    /// The log lines that begin "Done: ".
    std::vector<std::string> doneLines() const {
        std::vector<std::string> done;
        for (const std::string& line : logLines()) {
            if (line.rfind("Done: ", 0) == 0) done.push_back(line);
        }
        return done;
    }

    /// Every checked text table under core/locale with its sentinel, plus
    /// the given entries in the interface table.
    void writeLocaleTables(const std::string& interfaceEntries = kInterfaceEntries) const {
        for (const char* table : Language::kCheckedTableFiles) {
            const std::string name(table);
            const std::string extra = name == "gui/gui_text.txt" ? interfaceEntries : std::string();
            drive.write("core/locale/" + name, extra + "sentinel = \"!\"\r\n");
        }
    }

    /// The two rule tables start-up reads, with the starter data's content.
    void writeRuleTables() const {
        drive.write("core/tables/aitable.txt", starterAiTableText());
        drive.write("core/tables/races.txt", starterRaceTableText());
    }

    static constexpr const char* kInterfaceEntries = "title = {Test Title}\r\nlog_printScreen = {Screen saved.}\r\n";

    testsupport::TempDrive drive;
    Ref<StringFile> log = makeRef<StringFile>();

private:
    static const std::filesystem::path& prepare(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder / "core");
        return folder;
    }

    testsupport::CurrentFolderScope currentFolder_;
};

/// The start-up progress lines, in order.
inline const std::vector<std::string>& allDoneLines() {
    static const std::vector<std::string> lines = {
        "Done: fileManager.create()",        "Done: fileManager.setSearchPath()",
        "Done: options.loadConfig()",        "Done: eventManager.create()",
        "Done: timeManager.create()",        "Done: displayManager.create()",
        "Done: imageFormatManager.create()", "Done: renderManager.create()",
        "Done: styleManager.create()",       "Done: gameCursors.create()",
        "Done: gameData.create()",           "Done: displayManager.createDisplay()",
        "Done: display->setMode()",          "Done: renderManager.createRender()",
        "Done: new WWindowManager()",
    };
    return lines;
}

}  // namespace apptest
