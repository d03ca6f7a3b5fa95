/*
 * Keeps the player's settings in one shared record and moves them to and from a text file. Both
 * directions run through transfer(): saveMode decides whether each transferX helper reads its key
 * from the dictionary into the field or writes the field into the dictionary, which is only a
 * carrier and is emptied afterwards. load() and save() wrap that pass and keep values belonging to
 * this run alone, the level shift and a temporary screen mode, out of the file. Effects outside
 * the record go through optionsServices(); apply() pushes the display and sound settings there.
 */
#include "common/Options.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "common/CommandLine.h"
#include "common/OptionsServices.h"
#include "engine/image/ColorText.h"
#include "engine/math/Saturate.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/TOStream.h"

namespace {

// Widening the first operand makes the sum 64-bit, so it cannot overflow before it is saturated:
// 2147483647 + 5 stays 2147483647.
std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) { return saturateToInt32(std::int64_t{a} + b); }

constexpr const char* kOptionsSource = "common/options";
// The copy goes through a buffer of this size, so even a file that readSettingsBytes() refuses as
// too large can be kept without being held in memory whole.
constexpr std::int32_t kCopyPiece = 64 * 1024;

/// The settings file's bytes: false when it cannot be read whole (over the
/// size cap, a failed read). No file at all (or no plain file) reads as empty.
bool readSettingsBytes(std::string& bytes, bool& present) {
    bytes.clear();
    const Ref<File> file = Ref<File>::adopt(Dictionary::openFile(String(Options::kPath), Dictionary::kModeRead));
    // Set before any failure can return, so the caller can tell a missing file from an unreadable
    // one.
    present = static_cast<bool>(file);
    if (!file) return true;
    const std::int32_t size = file->size();
    if (size < 0 || size > Dictionary::kMaxFileSize) return false;
    bytes.resize(static_cast<std::size_t>(size));
    // An empty file is a success without a read; otherwise a short read counts as a failure,
    // because a cut-off text could still parse and pass for the whole.
    return size == 0 || file->read(bytes.data(), size) == size;
}

/// Copies the settings file beside itself, so that the new one written at
/// the exit does not take the only copy of what the player had.
bool keepDamagedSettings(const String& keptPath) {
    const Ref<File> from = Ref<File>::adopt(Dictionary::openFile(String(Options::kPath), Dictionary::kModeRead));
    const Ref<File> to = Ref<File>::adopt(Dictionary::openFile(keptPath, Dictionary::kModeWrite));
    if (!from || !to) return false;
    std::string piece(kCopyPiece, '\0');
    for (;;) {
        const std::int32_t got = from->read(piece.data(), kCopyPiece);
        if (got < 0) return false;
        if (got == 0) break;
        if (to->write(piece.data(), got) != got) return false;
    }
    // Reached only once the source has answered 0 bytes, so any earlier failure leaves the copy
    // uncommitted and load() reports that nothing was kept.
    return to->commit();
}

}  // namespace

// Every construction switches the filter off, also that of the temporary in resetForTests().
// optionsServices() must therefore work before the first instance() call, and its
// setLanguageFilter() must not call instance(), whose static record is still being built at that
// moment.
Options::Options() { optionsServices().setLanguageFilter(false); }

Options& Options::instance() {
    static Options record;
    return record;
}

// Assigns over the shared record rather than replacing it, so references obtained from instance()
// stay valid.
void Options::resetForTests() { instance() = Options(); }

// Fills the record from the file, adds the command line's level shift, then loads the texts.
// Damage to the file leads to a warning, not to an early return. The display mode and sound are
// not touched here; that takes apply().
void Options::load() {
    saveMode = false;
    storedMode = StoredMode();
    dictionary.clear();
    // A key missing from the file keeps the record's value: the record's own,
    // not the one shifted by an earlier load.
    gameSettings.opponentLevelOffset = saturatingAdd(gameSettings.opponentLevelOffset, -opponentLevelShift);
    opponentLevelShift = 0;
    // A missing file is no error: every key keeps its default. A damaged one
    // gives what it can and is kept aside before the exit writes a new one.
    std::string bytes;
    bool present = false;
    bool whole = readSettingsBytes(bytes, present);
    if (whole && present) {
        // The parser gets a C string and would stop at an embedded NUL without noticing the rest,
        // so a NUL marks the file as damaged. What stands before it is still parsed and used.
        whole = std::memchr(bytes.data(), '\0', bytes.size()) == nullptr;
        if (!dictionary.parseWhole(bytes.c_str(), String(kPath))) whole = false;
    }
    // When the bytes could not be read whole, the dictionary is still empty here, and transfer()
    // below treats every key as missing.
    if (!whole) {
        const String keptPath = String(kPath) + ".bad";
        if (keepDamagedSettings(keptPath)) {
            reportWarning(kOptionsSource, __LINE__,
                          "The settings file %s is damaged: what could not be read has its default; the file is "
                          "kept as %s",
                          kPath, keptPath.c_str());
        } else {
            reportWarning(kOptionsSource, __LINE__,
                          "The settings file %s is damaged: what could not be read has its default", kPath);
        }
    }
    transfer();
    // The -ailevel offset; not clamped, but it cannot wrap. What it really
    // added is kept, so that saving writes the file's own value back.
    const std::int32_t fromFile = gameSettings.opponentLevelOffset;
    // With 3 in the file and an offset of 2, the record holds 5 and the shift is 2. If the sum
    // saturates, the shift is only what fitted. Negating fromFile cannot overflow, since
    // transferGame() has already raised negative values to 0.
    gameSettings.opponentLevelOffset = saturatingAdd(fromFile, startState().aiLevelOffset);
    opponentLevelShift = saturatingAdd(gameSettings.opponentLevelOffset, -fromFile);
    // Must follow transfer(): Language::load reads languageFilter from the shared record to decide
    // whether to set the filter.
    optionsServices().loadLanguage(kLocaleFolder);
    dictionary.clear();
    changed();
}

// Takes this run's values out of the record, transfers it, and puts them back before the file is
// written, so a failed write leaves the record as the run needs it. Returns whether the file was
// saved.
bool Options::save() {
    saveMode = true;
    dictionary.clear();
    // The command line's shift belongs to this run: the file keeps the
    // player's own value, so it does not grow by the shift on every run.
    std::int32_t& offset = gameSettings.opponentLevelOffset;
    // Undone before transfer() also because transferGame() raises negative offsets to 0. With 3 in
    // the file and a shift of -5 the record holds -2: 3 is written here, and -2 comes back below.
    offset = saturatingAdd(offset, -opponentLevelShift);
    // Likewise a screen mode of this run alone.
    const StoredMode runMode{storedMode.held, width, height, bpp};
    // If the player's mode is 800x600 and this run uses 1024x768, the file gets 800x600 and the
    // record returns to 1024x768. storedMode stays held, so the next save does the same. The local
    // runMode hides the member of that name only inside save(); transferGame() still writes the
    // member.
    if (storedMode.held) {
        width = storedMode.width;
        height = storedMode.height;
        bpp = storedMode.bpp;
    }
    // The same steps run as in a load, so saving also sends the language filter again, normalizes
    // the network fields and clears editorActive.
    transfer();
    offset = saturatingAdd(offset, opponentLevelShift);
    if (runMode.held) {
        width = runMode.width;
        height = runMode.height;
        bpp = runMode.bpp;
    }
    const bool saved = dictionary.save(kPath);
    dictionary.clear();
    saveMode = false;
    return saved;
}

// Reading and writing share this one list of keys, so a single transferX line for a new setting
// covers both and the key cannot differ between them.
void Options::transfer() {
    transferMisc();
    transferGame();
    transferNet();
    transferEditor();
    transferDisplayRenderSound();
}

// Outside the editor keys a missing key keeps what the record holds.

void Options::useModeForThisRun(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newBpp) {
    // Only the first call remembers the player's mode. Going from 800x600 to 1024x768 and then to
    // 1280x1024 must still leave 800x600 as the mode to save.
    if (!storedMode.held) storedMode = StoredMode{true, width, height, bpp};
    width = newWidth;
    height = newHeight;
    bpp = newBpp;
}

// A lasting choice: dropping the remembered mode makes save() write these values instead of the
// earlier ones.
void Options::chooseMode(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newBpp) {
    storedMode = StoredMode();
    width = newWidth;
    height = newHeight;
    bpp = newBpp;
}

void Options::transferMisc() {
    transferString("misc.playerName", playerName, playerName);
    transferString("misc.lastSave", lastSave, lastSave);
    transferString("misc.lastIP", lastIP, lastIP);
    transferString("misc.keyBindings", keyBindings, keyBindings);
    transferString("misc.currentStyle", currentStyle, currentStyle);
    transferBool("misc.bonusMission", bonusMission, bonusMission);
    transferBool("misc.showMinimap", showMinimap, showMinimap);
    transferBool("misc.playedIntro", playedIntro, playedIntro);
    transferString("misc.lastMap", lastMap, lastMap);
    transferFloat("misc.minimapZoom", minimapZoom, minimapZoom);
}

void Options::transferGame() {
    GameSettings& g = gameSettings;
    transferInt("game.runMode", runMode, runMode);
    transferInt("game.formationMode", formationMode, formationMode);
    transferInt("game.messageFlow", messageFlow, messageFlow);
    transferBool("game.languageFilter", languageFilter, languageFilter);
    // In a load this comes before the texts are read. Language::setFilter keeps the table's
    // address, so the word list may still be empty now.
    optionsServices().setLanguageFilter(languageFilter);
    transferBool("game.violenceLocked", violenceLocked, violenceLocked);
    transferInt("game.violenceLevel", g.violenceLevel, g.violenceLevel);
    transferFloat("game.ctbSpeed", g.ctbSpeed, g.ctbSpeed);
    transferInt("game.difficulty", g.difficulty, g.difficulty);
    transferInt("game.turnBasedSingle", g.turnBasedSingle, g.turnBasedSingle);
    transferInt("game.turnBasedMulti", g.turnBasedMulti, g.turnBasedMulti);
    transferFloat("game.friendlyFire", g.friendlyFire, g.friendlyFire);
    transferBool("game.fastTurnBased", g.fastTurnBased, g.fastTurnBased);
    transferInt("game.opponentLevelOffset", g.opponentLevelOffset, g.opponentLevelOffset);
    // Applies to the file's own value only; the command line's shift is added later in load() and
    // may take the offset below 0.
    if (g.opponentLevelOffset < 0) g.opponentLevelOffset = 0;
    // Comes after both keys have been read, so the lock wins over whatever level the file holds.
    // The level is overwritten in the record, and a later save writes 0.
    if (violenceLocked) g.violenceLevel = 0;
}

void Options::transferNet() {
    GameSettings& g = gameSettings;
    transferInt("net.bandwidth", g.bandwidth, g.bandwidth);
    transferInt("net.numTeams", g.numTeams, g.numTeams);
    transferBool("net.allowTeamChanges", g.allowTeamChanges, g.allowTeamChanges);
    transferBool("net.turnTimeLimitOn", g.turnTimeLimitOn, g.turnTimeLimitOn);
    transferInt("net.turnTimeLimit", g.turnTimeLimit, g.turnTimeLimit);
    transferInt("net.lineOfSightType", g.lineOfSightType, g.lineOfSightType);
    transferBool("net.spectateAlliesOnly", g.spectateAlliesOnly, g.spectateAlliesOnly);
    transferInt("net.maxSquadMembers", g.maxSquadMembers, g.maxSquadMembers);
    transferBool("net.gameTimeLimitOn", g.gameTimeLimitOn, g.gameTimeLimitOn);
    transferFloat("net.gameTimeLimit", g.gameTimeLimit, g.gameTimeLimit);
    transferFloat("net.timeOfDay", g.timeOfDay, g.timeOfDay);
    transferInt("net.squadSelectTime", g.squadSelectTime, g.squadSelectTime);
    transferInt("net.gamePoints", g.gamePoints, g.gamePoints);
    transferBool("net.allowXP", g.allowXP, g.allowXP);
    transferBool("net.customChars", g.customChars, g.customChars);
    transferInt("net.numGames", g.numGames, g.numGames);
    transferInt("net.pointsLimit", g.pointsLimit, g.pointsLimit);
    transferInt("net.maxClients", maxClients, maxClients);
    // Has to follow the reads: each field that normalize() corrects comes from a key above, such
    // as a hand-edited bandwidth of 3, which becomes 4.
    g.normalize();
    // maxClients belongs to Options, not GameSettings, so normalize() does not cover it: 0 becomes
    // 2 and 64 becomes 32.
    maxClients = std::clamp(maxClients, 2, 32);
}

void Options::transferEditor() {
    // The editor keys fall back to fixed values, not to what the record holds.
    transferColorVector("editor.tintHL", tintHL, ColorVector(0.2f, 0.2f, 1.0f));
    transferFloat("editor.alphaHL", alphaHL, 0.3f);
    transferBool("editor.viewReveal", viewReveal, false);
    transferBool("editor.viewRoofPopping", viewRoofPopping, true);
    transferBool("editor.viewGraphic", viewGraphic, true);
    transferBool("editor.viewBBox", viewBBox, false);
    transferBool("editor.viewPoly", viewPoly, false);
    transferBool("editor.viewFlags", viewFlags, false);
    transferBool("editor.viewInvisibleEntities", viewInvisibleEntities, true);
    transferBool("editor.viewInvisibleTiles", viewInvisibleTiles, true);
    transferBool("editor.viewZones", viewZones, false);
    transferBool("editor.viewOrigin", viewOrigin, true);
    transferBool("editor.viewRegion", viewRegion, true);
    transferBool("editor.viewCameraBoundary", viewCameraBoundary, true);
    transferBool("editor.viewTileGrid", viewTileGrid, true);
    transferBool("editor.viewPlaceHeight", viewPlaceHeight, true);
    transferBool("editor.viewLevelGhosting", viewLevelGhosting, false);
    transferBool("editor.viewLevelDragGhosting", viewLevelDragGhosting, false);
    transferBool("editor.viewLevelHiding", viewLevelHiding, false);
    transferBool("editor.viewPlacementBB", viewPlacementBB, true);
    transferBool("editor.viewSelectedTileBB", viewSelectedTileBB, true);
    transferBool("editor.viewFloorHiding", viewFloorHiding, false);
    transferBool("editor.viewTileInfo", viewTileInfo, true);
    transferBool("editor.viewOcclusion", viewOcclusion, false);
    // Has no key of its own; each load and save resets it.
    editorActive = false;
}

void Options::transferDisplayRenderSound() {
    // A load only fills these fields. The screen changes when applyDisplay() passes them on.
    transferInt("display.width", width, width);
    transferInt("display.height", height, height);
    transferInt("display.bpp", bpp, bpp);
    transferString("display.deviceName", deviceName, deviceName);
    transferString("display.cursorMode", cursorMode, cursorMode);

    transferBool("render.aaSprites", aaSprites, aaSprites);
    transferBool("render.aaTiles", aaTiles, aaTiles);
    transferBool("render.smoothShade", smoothShade, smoothShade);
    transferBool("render.dynamicLight", dynamicLight, dynamicLight);
    transferBool("render.dynamicShadow", dynamicShadow, dynamicShadow);

    transferBool("sound.randomMp3", randomMp3, randomMp3);
    transferString("sound.mp3Folder", mp3Folder, mp3Folder);
    transferInt("sound.masterVolume", masterVolume, masterVolume);
    transferInt("sound.musicVolume", musicVolume, musicVolume);
    transferInt("sound.sfxVolume", sfxVolume, sfxVolume);
    transferInt("sound.speechVolume", speechVolume, speechVolume);
    transferString("sound.provider", provider, provider);
    transferString("sound.device", soundDevice, soundDevice);
}

void Options::transferString(const char* key, String& field, const String& fallback) {
    if (saveMode) {
        dictionary.insert(key, field);
    } else {
        // Callers pass the same String as field and fallback to keep the current value, so
        // readString must not clear the field before it has used the fallback.
        dictionary.readString(key, field, fallback);
    }
}

void Options::transferBool(const char* key, bool& field, bool fallback) {
    if (saveMode) {
        // Stored as words, the form readBool has to understand when the file is loaded again.
        dictionary.insert(key, field ? "true" : "false");
    } else {
        dictionary.readBool(key, field, fallback);
    }
}

void Options::transferInt(const char* key, std::int32_t& field, std::int32_t fallback) {
    if (saveMode) {
        TOStringStream out;
        out.writeInt(field);
        dictionary.insert(key, out.text());
    } else {
        dictionary.readInt(key, field, fallback);
    }
}

void Options::transferFloat(const char* key, float& field, float fallback) {
    if (saveMode) {
        TOStringStream out;
        out.writeDouble(field);
        dictionary.insert(key, out.text());
    } else {
        dictionary.readFloat(key, field, fallback);
    }
}

void Options::transferColorVector(const char* key, ColorVector& field, const ColorVector& fallback) {
    if (saveMode) {
        TOStringStream out;
        // The text written here must stay in the form that readColorVector parses, or saved
        // colours would not survive the next load.
        writeColorVector(out, field);
        dictionary.insert(key, out.text());
    } else {
        dictionary.readColorVector(key, field, fallback);
    }
}

// Sound and the change notice follow even when the display mode is refused; the result speaks for
// the display mode alone.
bool Options::apply() {
    const bool shown = applyDisplay();
    applySound();
    changed();
    return shown;
}

void Options::changed() { optionsServices().settingsChanged(*this); }

bool Options::applyDisplay() {
    OptionsServices& services = optionsServices();
    const bool shown = services.setDisplayMode(width, height, bpp);
    services.invalidateWindows();
    services.setCursorMode(cursorMode);
    return shown;
}

// Returns to a mode shown earlier. storedMode comes back with the sizes, so a mode meant for one
// run is still kept out of the file, and a chosen one is still saved.
void Options::keepShownMode(const ShownMode& shown) {
    width = shown.width;
    height = shown.height;
    bpp = shown.bpp;
    storedMode = shown.stored;
    optionsServices().setDisplayMode(width, height, bpp);
}

void Options::setPlayDefaults() {
    runMode = 0;
    formationMode = 0;
    messageFlow = 2;
    languageFilter = false;
    // Sent at once because neither applyDisplay() nor applySound() passes the filter on.
    optionsServices().setLanguageFilter(false);
}

void Options::setDisplayDefaults() {
    width = 800;
    height = 600;
    bpp = 32;
    deviceName = String();
    cursorMode = "hardware";
}

void Options::setRenderDefaults() { aaSprites = aaTiles = smoothShade = dynamicLight = dynamicShadow = true; }

// Changes only the fields; the services hear of it when applySound() runs.
void Options::setSoundDefaults() {
    randomMp3 = false;
    mp3Folder = "music/custom";
    masterVolume = 100;
    musicVolume = 60;
    sfxVolume = 100;
    speechVolume = 100;
    provider = "miles fast 2d positional audio";
    soundDevice = String();
}

void Options::applySound() {
    OptionsServices& services = optionsServices();
    // The settings hold the provider's name, and it is looked up anew on each call, so the file
    // does not depend on the value find3DProvider() gives in a particular run.
    services.open3DProvider(services.find3DProvider(provider));
    services.setRandomMp3(randomMp3);
    services.setMp3Folder(mp3Folder);
    services.setMusicVolume(musicVolume);
    services.setSfxVolume(sfxVolume);
    services.setMasterVolume(masterVolume);
    services.setSpeechVolume(speechVolume);
}
