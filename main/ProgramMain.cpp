#include "main/ProgramMain.h"

#include <cstdio>

#include "common/CommandLine.h"
#include "engine/exception/Exception.h"
#include "engine/file/FileDevice.h"
#include "engine/file/LogStream.h"
#include "engine/filemanager/FileManager.h"
#include "engine/log/MessageLog.h"
#include "engine/object/Ref.h"
#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/TOStream.h"
#include "main/Win32DebugStream.h"
#include "platform/fs/Fs.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "std_app/GameApplication.h"

const String tempFolderPath("/c:/$$current$$/");

namespace {

constexpr const char* kSource = "main";
constexpr const char* kTempNoteText = "anything placed in this folder will be automatically deleted.";

bool fatalBoxEntered = false;

/// This process's share of the temporary folder, which every instance run in
/// the same working folder uses.
platform::FolderHold& temporaryFolderHold() {
    static platform::FolderHold hold;
    return hold;
}

/// The folder of this instance's own below the temporary folder: two
/// instances in one working folder never share a working file.
platform::InstanceFolder& instanceFolder() {
    static platform::InstanceFolder folder;
    return folder;
}

std::string tempFolderDrivePath() {
    const String path = tempFolderPath.substr(1);
    return std::string(path.c_str(), path.length());
}

/// The shared folder on the host, whatever this process's working files answer from.
std::string temporaryFolderHostPath() {
    const std::string drivePath = tempFolderDrivePath();
    char letter;
    std::string rest;
    if (!platform::splitDrivePath(drivePath, letter, rest)) return std::string();
    const auto drive = platform::driveFolder(letter);
    return drive ? platform::resolvePath(*drive, rest).path : std::string();
}

/// From here on the temporary folder's engine path answers from a folder of
/// this instance's own; the paths a saved game stores stay the same.
void enterInstanceFolder(const std::string& shared) {
    // What a crashed or killed instance left goes first.
    platform::removeAbandonedInstanceFolders(shared);
    if (instanceFolder().make(shared)) platform::redirectDriveFolder(tempFolderDrivePath(), instanceFolder().path());
}

void leaveInstanceFolder() {
    platform::redirectDriveFolder(tempFolderDrivePath(), std::string());
    instanceFolder().remove();
}

/// The message log file and the temporary folder: the clean-up of every way out.
void writeLogAndClearTemp() {
    writeMessageLog();
    clearTempFolder();
}

/// Init, user folders, run, uninit, profiling report; the application is
/// gone when this returns.
void runApplication() {
    GameApplication application;
    if (application.init()) {
        createUserFolders();
        application.run();
    }
    application.uninit();
    if (startState().profilingEnabled) Profiler::report(*getLogStream());
}

}  // namespace

std::vector<String> makeArgumentList(int argc, const char* const* argv) {
    std::vector<String> arguments;
    arguments.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0) + 2);
    arguments.emplace_back("exeName");
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
    }
    arguments.emplace_back();
    return arguments;
}

void installReporters() {
    ErrorReporter::fatalReporter().setCallback(&fatalErrorBox);
    ErrorReporter::warningReporter().setCallback(&logWarning);
    Ref<Win32DebugStream> stream = makeRef<Win32DebugStream>();
    setLogStream(stream.get());
}

int fatalErrorBox(const char* text) {
    // A fatal error raised while the box is up, or during the abort, must not recurse.
    if (fatalBoxEntered) return 1;
    fatalBoxEntered = true;
    const char* line = text != nullptr ? text : "";
    getLogStream()->printf("%s", line);
    getLogStream()->flush();
    // A report before any window still finds the display to show its box on.
    platform::windowBackend();
    platform::fatalBox("Error!", line);
    platform::exitProcess(platform::kFatalExitCode);
}

int logWarning(const char* text) {
    const char* line = text != nullptr ? text : "";
    if (addLogMessage(String(line))) getLogStream()->printf("%s", line);
    return 0;
}

void programMain(const std::vector<String>& arguments) {
    try {
        parseCommandLine(arguments);
        if (startState().usageAsked) {
            // Asked for, the usage is the answer: on the standard output, and nothing starts.
            const String usage = usageText();
            std::fwrite(usage.c_str(), 1, usage.length(), stdout);
            std::fflush(stdout);
            return;
        }
        if (startState().profilingEnabled) Profiler::enable();
        runApplication();
    } catch (const Exception& escaped) {
        const String message = escaped.getMessage();
        reportWarning(kSource, 572, "%s", message.c_str());
        writeLogAndClearTemp();
        reportFatal(kSource, 577, "%s", message.c_str());
        // Only reached when the fatal report was already under way.
    }
    writeLogAndClearTemp();
}

void createUserFolders() {
    FileManager& files = fileManager();
    files.makeFolder(String("user"));
    files.makeFolder(String("user/save"));
    files.makeFolder(String("user/char"));
    files.makeFolder(tempFolderPath);
    const std::string shared = temporaryFolderHostPath();
    temporaryFolderHold().share(shared);

    // The note is for the player who opens the shared folder.
    const String notePath = FileManager::makePath(tempFolderPath, String("warning"), String("txt"));
    if (const Ref<File> note = files.openRef(notePath, 2)) {
        TOStream out(true, note.get());
        out.writeText(kTempNoteText);
        out.sync();
        if (!out.failed()) note->commit();
    }
    enterInstanceFolder(shared);
}

void clearTempFolder() {
    leaveInstanceFolder();
    // Another instance still running in this folder keeps its working files.
    platform::FolderHold& hold = temporaryFolderHold();
    const std::string shared = temporaryFolderHostPath();
    const bool alone = hold.holdAlone(shared);
    if (alone) {
        // A run that gave up waiting for this hold works in a folder of its
        // own here: the instance folders go only by their own sweep, which
        // leaves those a live run holds.
        FolderListing listing;
        fileManager().getFolder(tempFolderPath, listing);
        for (std::size_t i = 0; i < listing.size(); ++i) {
            const bool folder = listing.infos[i].flags != 0;
            if (folder && platform::isInstanceFolderName(listing.names[i].c_str())) continue;
            const String path = FileManager::makePath(tempFolderPath, listing.names[i], String());
            if (folder) {
                deleteFolderTree(path);
            } else {
                fileManager().remove(path);
            }
        }
        fileManager().removeStaleSaves(tempFolderPath);
        platform::removeAbandonedInstanceFolders(shared);
    }
    hold.release();
}

platform::FolderHold& temporaryFolderHoldForTests() { return temporaryFolderHold(); }

void deleteFolderTree(const String& folder) {
    FolderListing listing;
    fileManager().getFolder(folder, listing);
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const String path = FileManager::makePath(folder, listing.names[i], String());
        // A symbolic link is listed as an entry of its own, not as a folder:
        // removing it never reaches what it points to.
        if (listing.infos[i].flags != 0) {
            deleteFolderTree(path);
        } else {
            fileManager().remove(path);
        }
    }
    // Unfinished saves are hidden from the listing but go too.
    fileManager().removeStaleSaves(folder);
}

void resetProgramForTests() { fatalBoxEntered = false; }
