// Saving a running campaign into one saved game and loading it back, with
// the reference campaign and five left missions of 300 KiB each in the
// temporary folder, against plain copies of the same files through the same
// file manager, measured first in the same run. ratio_to_copy is the saved
// game's time over the copy's.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "campaign/Campaign.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "game/save_header/SaveHeader.h"
#include "platform/fs/Fs.h"

namespace {

constexpr int kLeftMissions = 5;
constexpr std::size_t kMissionBytes = 300 * 1024;
const char* const kSaveWork = "campaign files copied out";
const char* const kLoadWork = "campaign files copied back";

/// Drive C on a fresh host folder, the temporary folder filled with the
/// working files of a campaign that has left five story locations.
struct SavedGameBench {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-campaign-saved-game-bench-" + std::to_string(::getpid()));
    Campaign campaign;
    std::vector<String> workingFiles;

    SavedGameBench() {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "$$current$$");
        std::filesystem::create_directories(folder / "copies");
        ::setenv("QEL_DRIVE_C", folder.c_str(), 1);
        platform::resetDrives();
        platform::invalidateNameCache();
        fileManager().create();
        fileManager().setSearchPath(String(folder.c_str()));
        std::filesystem::create_directories(folder / "campaigns");
        std::uint32_t seed = 11;
        for (int i = 0; i < kLeftMissions; ++i) {
            CoreMission mission;
            mission.name = String(("place" + std::to_string(i)).c_str());
            mission.missionFile = String(("missions/place" + std::to_string(i) + ".mis").c_str());
            campaign.coreMissions.push_back(mission);
        }
        // The reference campaign names the campaign file it came from.
        campaign.gridWidth = campaign.gridHeight = 1;
        campaign.resizeGrid();
        campaign.save(String("campaigns/bench.cam"), nullptr, false);
        campaignFilePath = "campaigns/bench.cam";
        campaign.coreMissions.clear();
        for (int i = 0; i < kLeftMissions; ++i) {
            CoreMission mission;
            mission.name = String(("place" + std::to_string(i)).c_str());
            mission.missionFile = String(("/c:/$$current$$/place" + std::to_string(i) + ".sav").c_str());
            campaign.coreMissions.push_back(mission);
            std::string bytes(kMissionBytes, '\0');
            for (char& c : bytes) {
                seed = seed * 1664525u + 1013904223u;
                c = static_cast<char>(seed >> 24);
            }
            writeFile(mission.missionFile, bytes);
            workingFiles.push_back(mission.missionFile);
        }
        theCampaign = &campaign;
    }
    ~SavedGameBench() {
        theCampaign = nullptr;
        std::filesystem::remove_all(folder);
    }
    static void writeFile(const String& path, const std::string& bytes) {
        Ref<File> file = fileManager().openRef(path, 2);
        if (!file) return;
        file->write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        file->commit();
    }
    /// Copies each file to the other name, as a plain save or load would.
    static bool copyFile(const String& from, const String& to) {
        Ref<File> source = fileManager().openRef(from, 1);
        if (!source) return false;
        std::string bytes(static_cast<std::size_t>(std::max(source->size(), 0)), '\0');
        if (source->read(bytes.data(), static_cast<std::int32_t>(bytes.size())) !=
            static_cast<std::int32_t>(bytes.size()))
            return false;
        Ref<File> target = fileManager().openRef(to, 2);
        return target &&
               target->write(bytes.data(), static_cast<std::int32_t>(bytes.size())) ==
                   static_cast<std::int32_t>(bytes.size()) &&
               target->commit();
    }
    String copyName(std::size_t i) const { return String(("/c:/copies/file" + std::to_string(i) + ".sav").c_str()); }
};

SavedGameBench& savedGameBench() {
    static SavedGameBench built;
    return built;
}

/// Every working file the saved game holds, the reference campaign included.
std::vector<String> savedFiles(SavedGameBench& bench) {
    std::vector<String> files = bench.workingFiles;
    files.push_back(String("/c:/$$current$$/save.cam"));
    return files;
}

void copyOut(benchmark::State& state) {
    SavedGameBench& bench = savedGameBench();
    // The reference campaign is written by the first save; the copies need it too.
    SaveHeader header;
    bench.campaign.saveGame(String("/c:/bench.sav"), nullptr, header, nullptr, false);
    const std::vector<String> files = savedFiles(bench);
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        for (std::size_t i = 0; i < files.size(); ++i)
            if (!SavedGameBench::copyFile(files[i], bench.copyName(i))) state.SkipWithError("a copy failed");
    }
    benchratio::recordReference(state, kSaveWork, timer);
}

void copyBack(benchmark::State& state) {
    SavedGameBench& bench = savedGameBench();
    const std::vector<String> files = savedFiles(bench);
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        for (std::size_t i = 0; i < files.size(); ++i)
            if (!SavedGameBench::copyFile(bench.copyName(i), files[i])) state.SkipWithError("a copy failed");
    }
    benchratio::recordReference(state, kLoadWork, timer);
}

void saveGame(benchmark::State& state) {
    SavedGameBench& bench = savedGameBench();
    SaveHeader header;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        if (!bench.campaign.saveGame(String("/c:/bench.sav"), nullptr, header, nullptr, false))
            state.SkipWithError("the save failed");
    }
    benchratio::reportRatio(state, kSaveWork, "ratio_to_copy", timer);
}

void loadGame(benchmark::State& state) {
    SavedGameBench& bench = savedGameBench();
    SaveHeader header;
    bench.campaign.saveGame(String("/c:/bench.sav"), nullptr, header, nullptr, false);
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        if (!bench.campaign.loadGame(String("/c:/bench.sav"), nullptr)) state.SkipWithError("the load failed");
    }
    benchratio::reportRatio(state, kLoadWork, "ratio_to_copy", timer);
}

}  // namespace

BENCHMARK(copyOut)->Unit(benchmark::kMillisecond);
BENCHMARK(copyBack)->Unit(benchmark::kMillisecond);
BENCHMARK(saveGame)->Unit(benchmark::kMillisecond);
BENCHMARK(loadGame)->Unit(benchmark::kMillisecond);
