#pragma once
// The outermost shell of the process: the argument list, the error
// callbacks and log stream, the program's main function with its user
// folders, and the clean-up that runs whatever happened.

#include <vector>

#include "engine/string/String.h"

namespace platform {
class FolderHold;
}

/// The temporary folder, emptied at every exit: "/c:/$$current$$/".
extern const String tempFolderPath;

/// "exeName", then the arguments as the shell split them, then one empty
/// String, so an option that takes a value always has one to consume.
std::vector<String> makeArgumentList(int argc, const char* const* argv);

/// Fatal reports go to fatalErrorBox, warnings to logWarning, and the log
/// stream becomes the debug output.
void installReporters();
/// Writes the text to the log stream, shows it in the "Error!" box and ends
/// the process with exit code 3; answers 1 at once when entered before.
int fatalErrorBox(const char* text);
/// Stores the text in the message log and, when stored, writes it to the
/// log stream; answers 0.
int logWarning(const char* text);

/// The program's main function: parse the command line, init, make the
/// user folders, run, uninit; then write the message log and empty the
/// temporary folder. An Exception that reaches it is a fatal error.
void programMain(const std::vector<String>& arguments);

/// Makes "user", "user/save", "user/char" and the temporary folder with its
/// note file, shares the temporary folder for the run and makes the temporary
/// folder's path answer from a folder of this instance's own below it, after
/// removing those of instances that ended without; failures are silent.
void createUserFolders();
/// Removes this instance's own folder; then deletes every file below the
/// temporary folder, unless another process shares it (an instance started
/// in the same folder), and the instance folders no live process holds; the
/// other folders stay.
void clearTempFolder();
/// This process's share of the temporary folder (tests take it as an exit
/// clean-up does).
platform::FolderHold& temporaryFolderHoldForTests();
/// Deletes every file below the folder, at any depth, without following
/// symbolic links; folders stay.
void deleteFolderTree(const String& folder);

/// Lets fatalErrorBox act again.
void resetProgramForTests();
