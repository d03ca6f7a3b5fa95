// Writes seed inputs for fuzz_settings into the folder given: the settings
// file as the record saves it (defaults and changed values), hand-written
// files in other layouts, and malformed ones.
#include <string>
#include <vector>

#include "common/Options.h"
#include "engine/file/StringFile.h"
#include "fuzz/SeedWriter.h"

namespace {

// Outlives the file object, which is gone by the time savedText reads the result.
std::string savedBytes;

// Hands over its text on destruction, so the bytes appear only once the last holder lets go of the
// file.
class SavedFile : public StringFile {
public:
    ~SavedFile() override { savedBytes.assign(text().c_str(), text().length()); }
};

/// The record's settings file as it saves it.
std::string savedText(Options& record) {
    // Without this, a save that opened no file would return the previous record's bytes.
    savedBytes.clear();
    record.save();
    return savedBytes;
}

bool writeAll(const std::string& folder) {
    // Must be set before the first savedText call, since saving reaches SavedFile through this
    // opener. Any mode but writing gets no file.
    Dictionary::setFileOpener([](const String&, std::int32_t mode) -> File* {
        return mode == Dictionary::kModeWrite ? new SavedFile() : nullptr;
    });

    Options defaults;
    Options changed;
    // Holds characters that can clash with the file's own syntax: a backslash, braces, a comment
    // start and a line break.
    changed.playerName = "back\\slash {brace} // x\nline";
    changed.minimapZoom = 0.00005f;
    changed.gameSettings.timeOfDay = 12345678.0f;
    changed.gameSettings.gamePoints = 150000;
    changed.tintHL = ColorVector(1.5f, -0.25f, 0.0f);
    changed.viewOcclusion = true;

    // Braced initialisers run in order, so the two saves take turns with the shared buffer. The
    // numbers seed goes past type limits: 1e999 exceeds a double and 99999999999 exceeds 32 bits,
    // while -2147483648 is the lowest 32-bit value.
    const std::vector<seedwriter::Seed> seeds = {
        {"defaults", savedText(defaults)},
        {"changed", savedText(changed)},
        {"plain_layout",
         "misc.playerName Ann\nnet.bandwidth 3\nnet.turnTimeLimit 500\nnet.gameTimeLimit 10\n"
         "game.violenceLocked TRUE game.violenceLevel 2 game.opponentLevelOffset -3\n"
         "editor.tintHL \"Color(255, 0, 510)\" display.width 0x400 misc.showMinimap yes\n"},
        {"numbers",
         "misc.minimapZoom 1e-5 net.timeOfDay 1e999 net.gameTimeLimit -1e-999 game.ctbSpeed .5e+2x "
         "net.numGames 99999999999 net.numTeams -2147483648 display.bpp 017 editor.alphaHL 12345678901234567890"},
        {"malformed", "misc.lastMap {missions/x.mis\nmisc.playerName \"unclosed"},
        {"inner_brace", "misc.playerName {a {b"},
        {"include", "#include \"/c:/qel.cfg\" misc.playerName x"},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
