/*
 * Measures the cycles spent in named sections and turns them into a sorted report. start() and
 * stop() keep a stack on which only the top section accrues time, so each total excludes the
 * sections nested inside it. Profiler walks the global list of sections to reset, smooth, total
 * and print them, first charging the running section up to the present. The stack has no lock, so
 * the Profiler methods that touch it belong on the main thread too.
 */
#include "engine/profile/Profile.h"

#include <algorithm>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/thread/Process.h"
#include "platform/os/Os.h"

namespace {

constexpr const char* kSource = "time/profile";

// Only the main thread keeps the timing stack.
bool onMainThread() { return currentThreadId() == mainThreadId(); }

// start is when the section last began or resumed accruing; it is out of date while another entry
// lies above.
struct TimingEntry {
    std::uint64_t start;
    Profile* profile;
};

// Never destroyed: sections are function-local statics and may be destroyed
// after any other static at exit.
std::vector<TimingEntry>& timingStack() {
    static auto* const stack = [] {
        auto* made = new std::vector<TimingEntry>();
        // Nesting up to 64 deep never reallocates in the middle of a measurement.
        made->reserve(64);
        return made;
    }();
    return *stack;
}

}  // namespace

Profile::Profile(const char* name, bool excluded) : name_(name), excluded_(excluded ? 1 : 0) {
    linkIntoGlobalList(this);
}

Profile::~Profile() {
    // A section dying while it runs must not leave a dangling entry behind.
    auto& stack = timingStack();
    // A section that re-entered itself has several entries, and all of them must go.
    std::erase_if(stack, [this](const TimingEntry& entry) { return entry.profile == this; });
}

// Pauses the enclosing section by charging it up to now. With A started at 100, B run from 130 to
// 180 and A stopped at 200, A gets 30 + 20 = 50 and B gets 50.
void Profile::start() {
    if (!onMainThread()) return;
    const std::uint64_t now = platform::cycleCount();
    auto& stack = timingStack();
    if (!stack.empty()) stack.back().profile->cycles_ += now - stack.back().start;
    stack.push_back({now, this});
}

void Profile::stop() {
    if (!onMainThread()) return;
    const std::uint64_t now = platform::cycleCount();
    auto& stack = timingStack();
    if (stack.empty()) {
        reportFatal(kSource, 39, "unmatched Profile::stop() after Profile::start()");
        return;
    }
    Profile* top = stack.back().profile;
    // Stops must mirror starts; on a mismatch the stack and the totals stay as they were.
    if (top != this) {
        reportFatal(kSource, 137, "Profile::stop() called in incorrect order for %s (%s was on stack instead)",
                    name_.c_str(), top->name_.c_str());
        return;
    }
    cycles_ += now - stack.back().start;
    stack.pop_back();
    // The enclosing section resumes from here, which keeps the nested time out of its total.
    if (!stack.empty()) stack.back().start = now;
}

// Charges the top entry alone, since those below were charged when the next one started. Moving
// its start to now prevents the same cycles from being counted again at stop().
void Profiler::chargeRunning(std::uint64_t now) {
    auto& stack = timingStack();
    if (stack.empty()) return;
    stack.back().profile->cycles_ += now - stack.back().start;
    stack.back().start = now;
}

// Calls nest, so two enables need two disables, but every enable restarts the totals.
void Profiler::enable() {
    resetTotals();
    ++enableCount_;
    on_ = enableCount_ > 0 ? 1 : 0;
}

void Profiler::disable() {
    --enableCount_;
    on_ = enableCount_ > 0 ? 1 : 0;
}

void Profiler::resetTotals() {
    const std::uint64_t now = platform::cycleCount();
    // Must precede the zeroing: it moves the running section's start to now, so time from before
    // the reset can't enter the new totals.
    chargeRunning(now);
    lastReset_ = now;
    GlobalList<Profile>::forEach([](Profile& profile) { profile.cycles_ = 0; });
}

// Averages the cycles since the last call with the previous average, then starts a new interval. A
// steady 80 from zero gives 40, then 60, then 70.
void Profiler::smooth() {
    chargeRunning(platform::cycleCount());
    GlobalList<Profile>::forEach([](Profile& profile) {
        // Halving each odd value drops a half, and the last term restores the lost 1: for 3 and 5,
        // 1 + 2 + 1 = 4.
        const std::uint64_t a = profile.cycles_;
        const std::uint64_t b = profile.smoothedCycles_;
        // (a + b) / 2 without overflowing the sum.
        profile.smoothedCycles_ = a / 2 + b / 2 + (a & b & 1);
        profile.cycles_ = 0;
    });
}

void Profiler::computeFractions() {
    chargeRunning(platform::cycleCount());
    double total = 0.0;
    GlobalList<Profile>::forEach([&total](Profile& profile) {
        if (!profile.excluded()) total += static_cast<double>(profile.cycles_);
    });
    total_ = total;
    // With nothing measured the factor is 0, which yields zero fractions instead of a division by
    // zero.
    const double factor = total > 0.0 ? 1.0 / total : 0.0;
    GlobalList<Profile>::forEach([factor](Profile& profile) {
        if (!profile.excluded()) profile.fraction_ = static_cast<float>(static_cast<double>(profile.cycles_) * factor);
    });
}

void Profiler::sortedProfiles(std::vector<Profile*>& out) {
    out.clear();
    GlobalList<Profile>::forEach([&out](Profile& profile) {
        if (!profile.excluded()) out.push_back(&profile);
    });
    // Stable, so equal sections keep the order they were made in.
    std::stable_sort(out.begin(), out.end(),
                     [](const Profile* a, const Profile* b) { return a->cycles_ > b->cycles_; });
}

bool Profiler::writeReport(const std::function<bool(const String&)>& writeLine) {
    computeFractions();
    std::vector<Profile*> profiles;
    sortedProfiles(profiles);

    // Every line is written, even after one fell short: the report is a
    // diagnostic, and what can be written is worth having.
    bool complete = true;
    String line;
    // writeLine stands to the left of &&, so an earlier failure can't skip the call.
    const auto put = [&](const String& text) { complete = writeLine(text) && complete; };
    put(String("\n--------------------Korvane Profiling Report:--------------------\n"));
    line.format("    %%     |   clocks         |  name\n");
    put(line);
    put(String("         -|-                -|- \n"));
    for (const Profile* profile : profiles) {
        line.format(" %6.2f%%  |  %13.0f   |  %s\n", static_cast<double>(profile->fraction_) * 100.0,
                    static_cast<double>(profile->cycles_), profile->name_.c_str());
        put(line);
    }
    put(String("         -|-                -|- \n"));
    line.format("% 6.2f%%  |  %13.0f   |  %s\n", 100.0, total_, "Total");
    put(line);
    put(String("-----------------------------------------------------------------\n\n"));
    return complete;
}

String Profiler::reportText() {
    String text;
    writeReport([&text](const String& line) {
        text += line;
        return true;
    });
    return text;
}

bool Profiler::report(File& out) {
    return writeReport([&out](const String& line) {
        const auto length = static_cast<std::int32_t>(line.length());
        return out.write(line.c_str(), length) == length;
    });
}

bool Profiler::saveReport(const String& path) {
    const Ref<File> file = fileManager().openRef(path, 2);
    if (!file) return false;
    // A report that fell short is not committed, as && stops before commit().
    return report(*file) && file->commit();
}

void Profiler::resetForTests() {
    // A section still open here loses its entry, so its later stop() no longer matches.
    timingStack().clear();
    on_ = 0;
    enableCount_ = 0;
    lastReset_ = 0;
    total_ = 0.0;
    GlobalList<Profile>::forEach([](Profile& profile) {
        profile.cycles_ = 0;
        profile.smoothedCycles_ = 0;
        profile.fraction_ = 0.0f;
    });
}

// Paused outer sections count too: one section running inside another gives 2.
std::size_t Profiler::runningCount() { return timingStack().size(); }
