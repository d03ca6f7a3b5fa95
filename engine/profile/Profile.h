#pragma once
// Profiling: named sections placed around costly work, charged in processor
// cycles while profiling is on. Charging is exclusive: only the section on top
// of the timing stack is charged, so a section's cycles never include the
// sections nested inside it.
//
// A section is usually a function-local static, made the first time its code
// runs:
//     static Profile section("World::tick");
//     ProfileScope scope(&section);

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/profile/IntrusiveList.h"
#include "engine/string/String.h"

class File;

class Profile : public GlobalList<Profile>, public IntrusiveListItem {
public:
    explicit Profile(const char* name, bool excluded = false);
    ~Profile() override;

    /// Pushes the section on the timing stack; the section below it stops being charged.
    void start();
    /// Charges the section and pops it; the one below resumes. Fatal when the
    /// section is not on top.
    void stop();

    /// A copy of the name.
    String name() const { return name_; }
    bool enabled() const { return enabled_ != 0; }
    void setEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    /// An excluded section stays out of the totals, the fractions and the report.
    bool excluded() const { return excluded_ != 0; }
    /// Cycles charged since the last reset.
    std::uint64_t cycles() const { return cycles_; }
    std::uint64_t smoothedCycles() const { return smoothedCycles_; }
    /// Share of the total at the last Profiler::computeFractions.
    float fraction() const { return fraction_; }

private:
    friend class Profiler;

    std::uint8_t enabled_ = 1;
    String name_;
    std::uint64_t cycles_ = 0;
    std::uint64_t smoothedCycles_ = 0;
    float fraction_ = 0.0f;
    std::uint8_t excluded_ = 0;
};

/// The process-wide profiling state: the enable counter, the time of the last
/// reset and the total of the last computation.
class Profiler {
public:
    Profiler() = delete;

    /// True while the enable counter is above 0; every call site tests it.
    static bool on() { return on_ != 0; }

    /// Resets the totals, then raises the enable counter.
    static void enable();
    /// Lowers the enable counter.
    static void disable();
    static std::int32_t enableCount() { return enableCount_; }

    /// Charges the running section up to now and zeroes every section's cycles.
    static void resetTotals();
    /// Charges the running section; then smoothed = (cycles + smoothed) / 2 and cycles = 0 for every section.
    static void smooth();
    /// Charges the running section and sets every counted section's fraction of the total.
    static void computeFractions();
    /// Every section that is not excluded, most cycles first.
    static void sortedProfiles(std::vector<Profile*>& out);

    /// The sum of the counted sections' cycles at the last computeFractions.
    static double total() { return total_; }
    static std::uint64_t lastResetCycles() { return lastReset_; }

    /// The report's text; computes the fractions first.
    static String reportText();
    /// Writes the report to the file line by line; false when the file did
    /// not take every byte.
    static bool report(File& out);
    /// Writes the report to a file opened through the file manager (created
    /// or truncated); false when it cannot be opened or written.
    static bool saveReport(const String& path);

    /// Empties the timing stack, zeroes the counter and every section's counts.
    static void resetForTests();
    /// Depth of the timing stack (diagnostics and tests).
    static std::size_t runningCount();

private:
    friend class Profile;

    /// Computes the fractions and hands the report to the writer one line at
    /// a time; false when the writer refused any line.
    static bool writeReport(const std::function<bool(const String&)>& writeLine);
    /// Adds the cycles since the top entry's start to its section and restarts it at now.
    static void chargeRunning(std::uint64_t now);

    static inline std::uint8_t on_ = 0;
    static inline std::int32_t enableCount_ = 0;
    static inline std::uint64_t lastReset_ = 0;
    static inline double total_ = 0.0;
};

/// Starts the section for the scope's life. It stops the section exactly when
/// it started it, so turning profiling on or off inside the scope keeps the
/// timing stack balanced.
class ProfileScope {
public:
    explicit ProfileScope(Profile* profile) {
        if (Profiler::on() && profile->enabled()) {
            profile->start();
            profile_ = profile;
        }
    }
    ~ProfileScope() {
        if (profile_ != nullptr) profile_->stop();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    Profile* profile_ = nullptr;
};
