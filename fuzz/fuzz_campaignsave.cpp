// The entries of a campaign's saved game from outside bytes, behind a valid
// header. Whatever they hold, nothing may be written outside the temporary
// folder, and only working files ("sav", "cam") inside it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "campaign/Campaign.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "game/save_header/SaveHeader.h"
#include "platform/fs/Fs.h"

namespace {

// Each input becomes the body of "game.sav" in a temporary folder that stands in for the game's
// drive, and Campaign::loadGame unpacks it there. The folder is made once per process and its path
// is shared through this function, so preparing it must come before any other use. After each load
// the two folder levels are listed: the top may hold just the save and "$$current$$", and the
// working files found in the latter are checked and removed.
std::filesystem::path& savedGameDrive() {
    static std::filesystem::path folder;
    return folder;
}

void removeSavedGameDrive() {
    std::error_code ignored;
    std::filesystem::remove_all(savedGameDrive(), ignored);
}

bool prepareSavedGameDrive() {
    // mkdtemp replaces the six X characters in place, so from the next line on pattern holds the
    // real folder path.
    std::string pattern = (std::filesystem::temp_directory_path() / "campaignsave-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    savedGameDrive() = pattern;
    ::setenv("QEL_DRIVE_C", pattern.c_str(), 1);
    platform::resetDrives();
    platform::invalidateNameCache();
    fileManager().setSearchPath(String(pattern.c_str()));
    std::filesystem::create_directory(savedGameDrive() / "$$current$$");
    // The path object was constructed before this registration, so at exit the handler runs before
    // that object is destroyed.
    std::atexit(removeSavedGameDrive);
    return true;
}

std::string headerBytes() {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    SaveHeader header;
    header.campaignSave = 1;
    header.write(out);
    // The length is passed explicitly because the header may contain zero bytes, which would end a
    // plain C string early.
    return std::string(file->text().c_str(), file->text().length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzinput::silenceWarnings();
    static const bool ready = prepareSavedGameDrive();
    static const std::string header = headerBytes();
    if (!ready) return 0;
    const std::filesystem::path game = savedGameDrive() / "game.sav";
    {
        // Opening without append truncates the file, so a short input keeps no tail from a longer
        // one before it.
        std::ofstream out(game, std::ios::binary);
        out << header;
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Campaign campaign;
    campaign.loadGame(String("game.sav"), nullptr);
    for (const auto& item : std::filesystem::directory_iterator(savedGameDrive())) {
        const std::string name = item.path().filename().string();
        if (name != "game.sav" && name != "$$current$$") __builtin_trap();
    }
    for (const auto& item : std::filesystem::directory_iterator(savedGameDrive() / "$$current$$")) {
        const std::string extension = item.path().extension().string();
        // The extension includes its dot, so ".sav" has size 4; a folder or a name without an
        // extension traps.
        if (!item.is_regular_file() || (extension.size() != 4)) __builtin_trap();
        std::filesystem::remove(item.path());
    }
    return 0;
}
