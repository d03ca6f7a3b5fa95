// The rule files "tables/aitable.txt" and "tables/races.txt" from outside
// text: the bytes serve as both files, load into a rule-table record, and
// every lookup by index and every grid cell answers inside its tables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/object/Ref.h"
#include "fuzz/FuzzInput.h"
#include "game/core/GameData.h"

namespace {

// The opener ignores the path and serves this text for every file, so it must be set before load
// runs.
std::string current;

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        // Input text can easily leave a brace open; this report is named by source and line so
        // that it does not end the run.
        fuzzinput::returnFromFatal({Dictionary::kReportSource, Dictionary::kUnclosedBraceReportLine});
        Dictionary::setFileOpener([](const String&, std::int32_t) -> File* {
            auto* file = new RamFile();
            file->openReadOnly(current.data(), static_cast<std::int32_t>(current.size()));
            return file;
        });
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    setUpOnce();
    current.assign(reinterpret_cast<const char*>(data), size);
    // Built afresh for each input, so no rows carry over from the one before.
    GameData tables;
    tables.load();
    // Starts one below the first index and ends one past the last, so both out-of-range sides are
    // asked for.
    for (int race = -1; race <= GameData::kRaceCount; ++race) {
        (void)tables.getRaceType(race);
        (void)tables.getPhysicalType(race);
        (void)tables.getTraitType(race);
        (void)tables.getRaceBaseStats(race);
        (void)tables.getHitLocationMap(race);
        (void)tables.getRacialTaunt(race);
    }
    // The cast matters: against an unsigned size, -1 would become huge and the loop would never
    // start. With an empty table, rows -1 and 0 are still tried.
    for (int row = -1; row <= static_cast<int>(tables.demeanoursVersusEvents.size()); ++row) {
        for (int column = -1; column <= 12; ++column) {
            (void)tables.demeanourVersusEvent(column, row);
            (void)tables.demeanourVersusNature(column, row);
        }
    }
    // Each name the load accepted is looked up again by its text.
    for (const String& name : tables.usableRaces) (void)tables.findRaceIndex(name);
    return 0;
}
