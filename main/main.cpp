// The program's entry: the argument list, the error reporters, then the
// program's main function. Whatever happens inside ends either here with
// exit code 0 (or the one a failed headless run asked for) or in a fatal
// report with exit code 3.

#include <vector>

#include "common/CommandLine.h"
#include "engine/string/String.h"
#include "main/ProgramMain.h"
#include "platform/os/Os.h"

int main(int argc, char** argv) {
    std::vector<String> arguments = makeArgumentList(argc, argv);
    platform::installCloseSignals();
    installReporters();
    programMain(arguments);
    arguments.clear();
    return startState().exitCode;
}
