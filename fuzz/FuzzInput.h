#pragma once
// What every fuzz target does before reading: keep the expected flood of
// warnings about damaged input quiet.

#include "engine/report/ErrorReporter.h"

namespace fuzzinput {

/// Drops warnings for the rest of the run (installed once).
inline void silenceWarnings() {
    static const bool silenced = (ErrorReporter::warningReporter().setCallback(nullptr), true);
    (void)silenced;
}

}  // namespace fuzzinput
