#pragma once
// The settings record: the player's name and last choices, the match settings,
// the level editor's view switches, the display mode, the render switches and
// the sound setup. It is read from and written to the settings file, a text
// table of dotted keys, by one walk over the key table in a fixed order.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/dictionary/Dictionary.h"
#include "engine/image/Color.h"
#include "engine/string/String.h"

/// The match settings: copied into the World at mission start and sent to
/// network clients in their 88-byte stored form.
struct GameSettings {
    static constexpr std::size_t kByteSize = 88;
    /// Whether the violence lock applies to the default violence level; off.
    static constexpr bool kViolenceLock = false;
    using Bytes = std::array<std::uint8_t, kByteSize>;
    /// The squad points a game may give; any other value is not offered.
    static constexpr std::array<std::int32_t, 10> kGamePointsTable = {50,   100,  250,   500,   1000,
                                                                      2000, 5000, 10000, 50000, 150000};

    std::int32_t firstField = 0;  ///< not in the settings file
    std::int32_t bandwidth;
    std::int32_t difficulty;
    std::int32_t opponentLevelOffset;
    std::int32_t numTeams;
    float ctbSpeed;
    float friendlyFire;
    std::int32_t turnBasedSingle;
    std::int32_t turnBasedMulti;
    bool allowTeamChanges;
    bool spectateAlliesOnly;
    bool turnTimeLimitOn;
    std::int32_t turnTimeLimit;
    std::int32_t lineOfSightType;
    std::int32_t maxSquadMembers;
    bool gameTimeLimitOn;
    float gameTimeLimit;
    float timeOfDay;
    std::int32_t squadSelectTime;
    std::int32_t violenceLevel;
    std::int32_t gamePoints;
    bool allowXP;
    bool customChars;
    std::int32_t numGames;
    std::uint8_t respawning;    ///< not in the settings file
    std::int32_t respawnDelay;  ///< seconds; not in the settings file
    std::int32_t pointsLimit;
    bool fastTurnBased;

    GameSettings() { setDefaults(); }

    /// The key table's defaults for every field.
    void setDefaults();
    /// The settings of a game not played over a network.
    void applySinglePlayerOverrides();
    /// Out-of-range values clamped or replaced (turn and game time limits,
    /// squad selection time, points limit, bandwidth, game points).
    void normalize();

    /// The stored form: little-endian, field by field, at the fixed offsets.
    Bytes toBytes() const;
    static GameSettings fromBytes(const Bytes& bytes);
    /// The name of the first float field that is not a finite number in its
    /// range (settings from another machine reach integer casts); null when all are.
    const char* badFloatField() const;

    friend bool operator==(const GameSettings&, const GameSettings&) = default;
};

class Options {
public:
    /// The settings file, at the root of drive C.
    static constexpr const char* kPath = "/c:/qel.cfg";
    /// The folder of the localized text tables loaded with the settings.
    static constexpr const char* kLocaleFolder = "locale";

    /// Every section at its defaults; switches the language filter off.
    Options();

    /// The one record of the process.
    static Options& instance();
    /// Puts the record back to its defaults (tests).
    static void resetForTests();

    /// Reads the settings file (a missing file or key leaves the default),
    /// adds the -ailevel offset for this run, loads the language tables and
    /// passes the settings on (changed).
    void load();
    /// Writes every key to the settings file; false when it could not be
    /// written. The -ailevel offset of this run is not saved.
    bool save();
    /// The key table walk: writes every field into the dictionary in save
    /// mode, reads them back otherwise, normalizing along the way.
    void transfer();
    /// A screen mode for this run only (a window asked for on the command
    /// line): saving writes the mode read from the file, until the player
    /// picks one in the display options.
    void useModeForThisRun(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newBpp);
    /// The mode the player picked: saved as any other setting.
    void chooseMode(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newBpp);

    /// applyDisplay, then applySound, then changed (the options screen
    /// closing); false when the display refused the record's mode.
    bool apply();
    /// Tells the running program that fields changed (the editor's view
    /// switches, the render switches): the copies kept below the record, such
    /// as the map's switches, follow it.
    void changed();
    /// The display mode, a repaint of the window tree and the cursor mode;
    /// false when the display refused the mode (keepShownMode puts back the
    /// one it shows).
    bool applyDisplay();
    /// The sound section into the sound manager.
    void applySound();

    // The key table's defaults of one group, as the options pages' default buttons set them.
    /// Run mode, formation, message flow and the language filter (also switched off).
    void setPlayDefaults();
    /// 800 x 600 x 32, no device name, the hardware cursor.
    void setDisplayDefaults();
    /// Every render switch on.
    void setRenderDefaults();
    /// Own music off, its folder, the four volumes, the default 3D provider and output device.
    void setSoundDefaults();

    // misc
    /// What other players see until the player names itself: a game hosted
    /// under no name was offered as "'s game".
    String playerName = "Player";
    String currentStyle = "gui/def_style.cfg";
    String keyBindings = "keys.cfg";
    String lastMap = "missions/assault/uphill battle.mis";
    String lastSave;
    String lastIP;
    /// Written by the options screen; not saved.
    std::int32_t optionsScreenValue = 0;
    bool bonusMission = false;
    std::int32_t maxClients = 16;
    bool playedIntro = false;
    bool showMinimap = true;
    float minimapZoom = 0.13f;
    bool violenceLocked = false;

    GameSettings gameSettings;
    /// What the -ailevel option added to gameSettings.opponentLevelOffset at
    /// load; a shift for this run only, taken off again when saving.
    std::int32_t opponentLevelShift = 0;

    // game
    std::int32_t runMode = 0;
    std::int32_t formationMode = 0;
    std::int32_t messageFlow = 2;
    bool languageFilter = false;

    // editor
    bool viewOrigin = true;
    bool viewRegion = true;
    bool viewCameraBoundary = true;
    bool viewTileGrid = true;
    bool viewPlaceHeight = true;
    bool viewLevelGhosting = false;
    bool viewLevelHiding = false;
    bool viewLevelDragGhosting = false;
    /// Not saved.
    bool viewUnsaved = false;
    bool viewPlacementBB = true;
    bool viewSelectedTileBB = true;
    bool viewFloorHiding = false;
    bool viewTileInfo = true;
    bool viewOcclusion = false;
    bool viewZones = false;
    bool viewReveal = false;
    bool viewRoofPopping = true;
    bool viewGraphic = true;
    bool viewBBox = false;
    bool viewFlags = false;
    bool viewPoly = false;
    bool viewInvisibleEntities = true;
    bool viewInvisibleTiles = true;
    ColorVector tintHL{0.2f, 0.2f, 1.0f};
    float alphaHL = 0.3f;
    /// Set while the level editor is open; never saved, cleared by every transfer.
    bool editorActive = false;

    // render
    bool aaSprites = true;
    bool aaTiles = true;
    bool smoothShade = true;
    bool dynamicLight = true;
    bool dynamicShadow = true;

    // display
    /// The smallest screen the screens are laid out for: a smaller mode is raised to it.
    static constexpr std::int32_t kSmallestWidth = 800;
    static constexpr std::int32_t kSmallestHeight = 600;
    std::int32_t width = kSmallestWidth;
    std::int32_t height = kSmallestHeight;
    std::int32_t bpp = 32;
    /// The file's mode while this run uses one of its own (useModeForThisRun).
    struct StoredMode {
        bool held = false;
        std::int32_t width = 0, height = 0, bpp = 0;
    } storedMode;
    /// The record's screen mode and the file's mode held aside, as they stand.
    struct ShownMode {
        std::int32_t width = 0, height = 0, bpp = 0;
        StoredMode stored;
    };
    ShownMode shownMode() const { return {width, height, bpp, storedMode}; }
    /// After a refused applyDisplay: the record takes back the mode the
    /// display showed and the display is set to it again, so a mode the
    /// display refused is never stored.
    void keepShownMode(const ShownMode& shown);
    String deviceName;
    String cursorMode = "hardware";

    // sound
    String provider = "miles fast 2d positional audio";
    /// The sound library's output device the sound opens on at start; empty
    /// for the system's default output.
    String soundDevice;
    std::int32_t masterVolume = 100;
    std::int32_t musicVolume = 60;
    std::int32_t sfxVolume = 100;
    std::int32_t speechVolume = 100;
    bool randomMp3 = false;
    String mp3Folder = "music/custom";

    /// True while saving: the direction of transfer.
    bool saveMode = false;
    /// The settings table; empty except during a load or save.
    Dictionary dictionary;

    // Two-way transfers of one key: in save mode the field is written into
    // the dictionary, otherwise read back with the default as fallback.
    void transferString(const char* key, String& field, const String& fallback);
    void transferBool(const char* key, bool& field, bool fallback);
    void transferInt(const char* key, std::int32_t& field, std::int32_t fallback);
    void transferFloat(const char* key, float& field, float fallback);
    void transferColorVector(const char* key, ColorVector& field, const ColorVector& fallback);

private:
    void transferMisc();
    void transferGame();
    void transferNet();
    void transferEditor();
    void transferDisplayRenderSound();
};
