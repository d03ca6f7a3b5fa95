#pragma once
// What every fuzz target shares: damaged input is expected to raise warnings,
// which go nowhere; a fatal report must never end a run silently.
//
// Every fuzz target is linked with FuzzSetUp.cpp, whose LLVMFuzzerInitialize
// (called by libFuzzer, and by the replay driver of the normal build) installs
// a trap as the fatal reporter's callback: a fatal report prints its line and
// aborts, so libFuzzer keeps the input as a crash. A reader that returns from
// one particular fatal report by design (the text-table parser's unclosed
// inner brace) has that report named by the target with returnFromFatal; then
// that report alone answers 0 and the reader goes on. A target never sets the
// fatal reporter's callback itself: the replay driver checks after every input
// that the trap is still there.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/report/ErrorReporter.h"

namespace fuzzinput {

/// One fatal report, by the module path and line it is reported from.
struct FatalSite {
    const char* sourceFile;
    long line;
};

namespace detail {

struct ReturningSite {
    FatalSite site;
    long returned = 0;
};

inline std::vector<ReturningSite>& returningSites() {
    static std::vector<ReturningSite> sites;
    return sites;
}

inline bool sameSite(const FatalSite& a, long line, const char* sourceFile) {
    return a.line == line && std::strcmp(a.sourceFile, sourceFile) == 0;
}

inline int trapFatal(const char* line) {
    const ErrorReporter& reporter = ErrorReporter::fatalReporter();
    for (ReturningSite& known : returningSites()) {
        if (sameSite(known.site, reporter.line(), reporter.sourceFile())) {
            ++known.returned;
            return 0;
        }
    }
    std::fprintf(stderr, "fuzz: a fatal report ended the run: %s", line != nullptr ? line : "(no text)\n");
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail

/// Makes fatal reports abort (libFuzzer keeps the input), except those from
/// the sites given to returnFromFatal. Installed for every target before its
/// first input; calling it again does no harm.
inline void trapFatalReports() { ErrorReporter::fatalReporter().setCallback(&detail::trapFatal); }

/// Whether the fatal reporter still has the trap.
inline bool fatalReportsTrapped() { return ErrorReporter::fatalReporter().callback() == &detail::trapFatal; }

/// Lets the fatal report from this site answer 0 instead of trapping: the
/// reader returns from it by design and fails the read cleanly.
inline void returnFromFatal(FatalSite site) {
    trapFatalReports();
    for (const detail::ReturningSite& known : detail::returningSites()) {
        if (detail::sameSite(known.site, site.line, site.sourceFile)) return;
    }
    detail::returningSites().push_back({site});
}

/// How many reports from a site named to returnFromFatal have returned so far.
inline long returnedFatalCount(FatalSite site) {
    for (const detail::ReturningSite& known : detail::returningSites()) {
        if (detail::sameSite(known.site, site.line, site.sourceFile)) return known.returned;
    }
    return 0;
}

/// Drops warnings for the rest of the run (and makes sure the trap is in).
inline void silenceWarnings() {
    static const bool silenced = (ErrorReporter::warningReporter().setCallback(nullptr), true);
    (void)silenced;
    trapFatalReports();
}

}  // namespace fuzzinput
