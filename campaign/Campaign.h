#pragma once
// The campaign record: the whole state of a single-player campaign between
// and across missions (locations, forces, the world-map grid and fog, the
// squad's position, clock and carried characters, recruits, the
// quartermaster's stock, the journal and the campaign variables). One record
// exists from start-up to shutdown, reached through theCampaign; the editor
// replaces it with a new one, so nobody keeps a pointer of their own.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/file/File.h"
#include "engine/image/Color.h"
#include "engine/image/ImageZAR.h"
#include "engine/map/EntityHandle.h"
#include "engine/math/Random.h"
#include "engine/object/Ref.h"
#include "engine/render/TintEntry.h"
#include "engine/string/String.h"
#include "game/entity/EntityStreamStruct.h"
#include "game/world/VariableSet.h"

class BIStream;
class BOStream;
class Client;
class Entity;
class Player;
class SaveHeader;
class Status;

/// How the current mission was entered.
enum CampaignMissionKind : std::int32_t {
    MissionKindNone = 0,
    MissionKindCore = 1,
    MissionKindRandomEncounter = 2,
    MissionKindCoreEncounter = 3,
    MissionKindVehicleSite = 4,
};

/// A location on the world map; its fields travel through the entity streams.
class CampaignMission : public EntityStreamStruct {
public:
    void describeFields(EntityStream& stream) override;

    std::int32_t locX = 0;
    std::int32_t locY = 0;
    std::int32_t radius = 50;
    ColorVector color{0.0f, 1.0f, 0.0f};
    String name = "Unknown";
    String missionFile;
};

/// A story location.
class CoreMission : public CampaignMission {
public:
    enum State : std::int32_t { Covered = 0, UnCovered = 1, Visited = 2 };

    void describeFields(EntityStream& stream) override;
    /// The location's text: a vehicle site shows its name, others the
    /// generic mission text of the name, cached once found.
    String getDisplayName();

    std::int32_t state = Covered;
    bool isBunker = false;
    String displayName;
    bool vehicleMission = false;
    bool specialMission = false;
};

/// A location that may turn up once, or turn into a story location.
class SpecialMission : public CampaignMission {
public:
    void describeFields(EntityStream& stream) override;

    bool shouldMorph = false;
    bool onceOnly = true;
};

/// A force that random encounters draw members from; the three lists are parallel.
struct RandomForce {
    String name;
    /// "good", "bad" or "critter": the side it spawns on.
    String alignment;
    std::int32_t minCount = 0;
    std::int32_t maxCount = 0;
    bool enabled = false;
    std::vector<String> templates;
    std::vector<std::int32_t> levels;
    std::vector<std::int32_t> weights;
    String discKey;

    /// A "<random_force>" record of version 1 or 2; false on a wrong tag or
    /// version, a failed stream or lists of different lengths.
    bool read(BIStream& in);
    bool write(BOStream& out) const;
};

/// One cell of the world-map grid; copies share the picture, which the grid releases.
struct CampaignTile {
    /// 0 hidden, 1 seen, 2 explored.
    std::int32_t fog = 0;
    std::vector<std::int32_t> forceWeights;
    std::vector<std::int32_t> specialWeights;
    std::vector<std::int32_t> landscapeWeights;
    Ref<ImageZAR> image;

    /// A "<campaign_tile>" record; version 1 carries the fog too. False on a
    /// wrong tag or version, a list longer than the stream or a failed stream.
    bool read(BIStream& in);
    bool write(BOStream& out) const;
};

/// A quartermaster table row: the trigger tag that releases count items.
struct QuarterMasterRow {
    String tag;
    String item;
    std::int32_t count = 0;
};

/// A recruit table row: the trigger tag that puts the recruit in a state.
struct RecruitRow {
    String tag;
    String templatePath;
    String stateWord;
};

/// A character that can be recruited.
struct RecruitPoolEntry {
    enum State : std::int32_t { Available = 0, Disabled = 1, Removed = 2, Dead = 3 };

    /// The recruit's whole "<entity>" file; null when it could not be written.
    Ref<File> entityData;
    std::int32_t state = Available;
    /// The recruit's template path ("EntPath").
    String name;
};

class Campaign {
public:
    static constexpr std::int32_t kGroupCount = 5;
    static constexpr std::int32_t kPortraitCount = 6;
    /// The campaign variable the missions test for the optional town: "TRUE"
    /// when it is in play, "FALSE" when a new game begins without it.
    static constexpr const char* kOptionalTownVariable = "campaign_optionalTown";

    Campaign();
    Campaign(const Campaign&) = delete;
    Campaign& operator=(const Campaign&) = delete;
    ~Campaign();

    // ---- Lifecycle ----------------------------------------------------------------
    /// Back to an empty campaign; the recruit table, the leader's name and the
    /// portraits stay.
    void clear();
    /// After a campaign file was loaded for a new game: the optional town is
    /// out, every visited story location starts in the visited list, and so
    /// does the story location the game begins in.
    void beginNewGame();

    // ---- Queries ------------------------------------------------------------------
    /// No story locations: no campaign is running.
    bool isEmpty() const { return coreMissions.empty(); }
    bool isInMission() const { return missionKind != MissionKindNone; }
    bool isEncounterMission() const;
    bool hasEncounterForces() const { return !encounterForces.empty(); }
    /// The current mission file is a saved state (extension "sav", any case).
    bool isRevisit() const;
    /// The disc key of the first encounter force, else the current mission's base name.
    String currentMissionDiscKey() const;
    /// The first story location with the name, ignoring case; null when none.
    CoreMission* findCoreMission(const String& key);
    /// The index of the force with exactly that name; -1 when none.
    std::int32_t findRandomEncounter(const String& name) const;
    bool isMissionComplete(const String& key) const;

    // ---- Journal and mission lists -------------------------------------------------
    void addVisitedMission(const String& key);
    void queueOpenedMission(const String& key);
    /// Marks the location visited and files its briefing in the journal.
    void collectBriefing(const String& key);
    void completeMission(const String& key);
    /// Ends the running mission toward the world map: clears the mission's
    /// triggers, forgets the mission and closes the game window with cancel.
    /// Warns and does nothing without a game window.
    void exitToWorldMap();
    /// What leaving the mission does to the record and the World, short of
    /// closing the game window: the squad and its vehicles are stored, the
    /// left mission saved (a vehicle site when vehicles stay in the wild).
    bool leaveMission(Player& player);
    void removeCoreMission(std::size_t index);
    /// Also drops the location's weight from every tile.
    void removeSpecialMission(std::size_t index);

    // ---- Characters and member groups ------------------------------------------------
    /// Gives a started actor without a campaign id (below 1) the next one.
    void assignCampaignId(EntityHandle actor);
    void storeSquadGroups(Player& player);
    void restoreSquadGroups(Player& player);
    /// Keeps the entity, with what it carries, as an entity file for the next mission.
    void storeCarriedEntity(EntityHandle handle);
    /// Perk rows whose ranks give the squad its world-map bonuses.
    static constexpr int kEncounterBonusPerk = 33;
    static constexpr int kTravelBonusPerk = 35;
    static constexpr int kRevealBonusPerk = 36;
    /// A "Remove on Exit" item leaves the owner's inventory and the World.
    void removeOnExitItem(Entity& owner, EntityHandle item);
    void clearCarriedEntities() { carriedEntities.clear(); }

    // ---- Random encounters -----------------------------------------------------------
    /// The members of one encounter with the force: template paths and levels;
    /// draw gives the next 15-bit number of the World's generator.
    void pickEncounterMembers(const String& name, std::vector<String>& templates, std::vector<std::int32_t>& levels,
                              const std::function<std::int32_t()>& draw) const;
    /// Thins a freshly placed member's inventory and gives it skin and hair
    /// tints and, when its sprite can throw, the force's tint shifted a little.
    void varyEncounterMember(EntityHandle member, const TintEntry& forceTint,
                             const std::function<std::int32_t()>& draw) const;
    /// The template's level drawn toward leaderLevel, at least 1.
    std::int32_t encounterMemberLevel(std::int32_t baseLevel) const;
    static constexpr std::int32_t kMaxEncounterMembers = 32;

    // ---- World-map grid and fog ------------------------------------------------------
    void releaseGrid();
    /// A fresh gridWidth x gridHeight grid, every weight list sized to the campaign's lists.
    void resizeGrid();
    /// 0 outside the grid.
    std::int32_t getFog(std::int32_t x, std::int32_t y) const;
    /// Clamped to 0..2; nothing outside the grid.
    void setFog(std::int32_t x, std::int32_t y, std::int32_t value);
    void stepFog(std::int32_t x, std::int32_t y, bool up);
    void markSeen(std::int32_t x, std::int32_t y);
    /// Sees the cells around the squad's cell and explores the nearest ones.
    void revealAround(std::int32_t x, std::int32_t y);

    // ---- Campaign file ------------------------------------------------------------------
    /// The newest version read; a reference file is written in it (the
    /// world map's rolls and next encounter check belong to a saved game's
    /// state of play).
    static constexpr std::int32_t kFileVersion = 23;
    /// A whole campaign file (the editor's, the starter one) holds no state
    /// of play beyond the layout every reader of it knows.
    static constexpr std::int32_t kWholeFileVersion = 21;
    /// Sizes a file may give the grid: the view, the encounters and the
    /// editor divide by the cell size and walk every cell.
    static constexpr std::int32_t kMaxGridSide = 1024;
    static constexpr std::int32_t kMaxGridCells = 65536;
    static constexpr std::int32_t kMaxCellSize = 1000;

    /// Sets campaignFilePath to the path and reads the file; a failed full or
    /// reference read leaves an empty campaign, a failed gridOnly read the
    /// campaign as it was.
    bool load(const String& path, Status* status, bool gridOnly, bool keepGridSize, bool reportProgress);
    /// Writes the file whole, or as a reference to campaignFilePath with the
    /// state of play; a failed write keeps the old file.
    bool save(const String& path, Status* status, bool reference);
    /// Any version from 1 to 23. gridOnly reads only the grid section (tiles,
    /// pictures, background) over a grid of the same size and keeps the fog.
    bool read(BIStream& in, Status* status, bool gridOnly, bool keepGridSize, bool reportProgress);
    /// Version 21 whole, version 23 (with the world map's rolls and next check) as a reference.
    bool write(BOStream& out, Status* status, bool reference);
    /// Gives every tile one weight per force, special location and landscape:
    /// short lists are padded with 0, long ones cut.
    void fitTileWeights();
    /// Whether the path names a file in the temporary folder, where a saved
    /// game's campaign and missions are unpacked to be read.
    static bool isTemporaryCopy(const String& path);
    /// What a file may name as a mission: nothing, a relative ".mis" or
    /// ".sav" path, or a file of the temporary folder.
    static bool isStoredMissionPath(const String& path);
    /// What a reference file may name as its campaign: a relative ".cam" path.
    static bool isStoredCampaignPath(const String& path);
    /// A chosen campaign file's place in the data folders: a path inside the
    /// data tree as it stands, a drive path inside a data folder made relative
    /// to that folder, any other as it was (outside every data folder).
    static String placeInDataFolders(const String& path);
    /// Why a campaign chosen at the path (as a file dialog gives it) cannot be
    /// stored and played again, as the player reads it; empty when it can.
    /// The editor's save and Custom Campaign both ask here.
    static String refusedCampaignName(const String& path);
    /// The first path the reader would refuse, named by its field ("core
    /// mission 'Outpost': ../x.mis"); empty when every path may be stored.
    String refusedPath(bool reference) const;

    // ---- Saved games ----------------------------------------------------------------------
    /// The largest working file a saved game carries.
    static constexpr std::uint32_t kMaxSavedEntryBytes = 20000000;
    /// Saves the running mission into the temporary folder and writes the
    /// reference campaign beside it; false, with a warning, when either fails.
    bool saveCurrentMission(Status* status, Client* client);
    /// The reference campaign, the current mission or a story location's file.
    bool isSavedFile(const String& path) const;
    /// The header, then every working file of the temporary folder; the
    /// previous file stays when the save fails.
    bool saveGame(const String& path, Status* status, SaveHeader& header, Client* client, bool reportProgress);
    /// Restores the working files into the temporary folder and loads the
    /// reference campaign. Every entry is checked before the first is
    /// written: a damaged saved game leaves the folder as it was.
    bool loadGame(const String& path, Status* status);

    // ---- Table import ---------------------------------------------------------------------
    /// The seven imports in order; answers the last one's result.
    bool importAll(const String& path);
    void importCores(const String& path);
    void importSpecials(const String& path);
    void importForces(const String& path);
    void importLandscapes(const String& path);
    void importPrefabs(const String& path);
    /// False when the table cannot be loaded.
    bool importQuarterMaster(const String& path);
    bool importRecruits(const String& path);

    // ---- Quartermaster stock and recruit pool -----------------------------------------
    void addQuarterMasterItems(const String& itemTag, std::int32_t count);
    void setRecruitState(const String& templatePath, const String& word);
    /// Stores the entity again over a known recruit, or adds it; the entity stays.
    void storeRecruit(EntityHandle entity, const String& word);
    void addRecruit(EntityHandle entity, const String& word);
    /// The state of a word; -1 for a word that is none of the four.
    static std::int32_t recruitStateOfWord(const String& word);

    // ---- The record -------------------------------------------------------------------
    std::vector<String> encounterForces;
    String currentMissionFile;
    std::int32_t missionKind = MissionKindNone;
    std::int32_t leaderLevel = 10;
    std::int32_t bestOutdoorsman = 0;
    bool revealBonus = false;
    bool travelBonus = false;
    bool encounterBonus = false;
    float travelFactor = 1.0f;
    VariableSet variables;
    /// Set when the world map enters a mission: the mission starts its clocks from the campaign's.
    bool carryClock = false;
    std::int64_t gameClock = 0;
    /// Set by a load of a game saved on the world map: its date already holds
    /// the step its screen took, so the first screen after the load takes none.
    bool dateStepTaken = false;
    /// The world map's encounter rolls, kept with the campaign and its saved
    /// games: a screen seeds it when it opens, unless it goes on with a game
    /// saved on the world map (worldMapRandomKept), whose rolls go on as they would have.
    Random worldMapRandom;
    /// Set by a load of a game saved on the world map in a file that holds the rolls (version 22 on).
    bool worldMapRandomKept = false;
    /// The moment on gameClock of the world map's next encounter check, kept
    /// with the rolls: a game loaded on the world map checks where the game
    /// saved would have (version 23 on; older files check at once).
    std::int64_t nextEncounterCheck = 0;
    /// The version of the last campaign file read.
    std::int32_t readVersion = 0;
    std::int64_t dayCycleClock = 0;
    std::int32_t experienceTotal = 0;
    bool toughGuy = false;
    /// The squad between missions, each an in-memory "<entity>" file.
    std::vector<Ref<File>> carriedEntities;
    String leaderName;
    std::array<String, kPortraitCount> portraitPaths;
    std::array<float, kPortraitCount> portraitValues{};
    float viewX = 0.0f;
    float viewY = 0.0f;
    float partyX = 50.0f;
    float partyY = 50.0f;
    std::vector<String> movieTitleKeys;
    std::vector<String> movieFiles;
    std::vector<String> visitedMissions;
    std::vector<String> auxiliaryNames;
    std::vector<String> extraMissionNames;
    std::vector<String> openedMissions;
    std::vector<String> journalMissions;
    std::vector<String> journalBriefings;
    std::vector<String> completedMissions;
    std::vector<QuarterMasterRow> quarterMasterRows;
    std::vector<String> stockTags;
    std::vector<std::int32_t> stockCounts;
    std::vector<RecruitRow> recruitRows;
    std::vector<RecruitPoolEntry> recruitPool;
    std::map<String, std::int32_t> counters;
    std::int32_t gridWidth = 0;
    std::int32_t gridHeight = 0;
    std::int32_t cellSize = 75;
    Ref<ImageZAR> background;
    /// Columns of rows.
    std::vector<std::vector<CampaignTile>> grid;
    std::vector<String> prefabs;
    std::vector<CoreMission> coreMissions;
    std::vector<SpecialMission> specialMissions;
    std::vector<RandomForce> randomForces;
    std::vector<String> landscapes;
    std::int32_t nextCampaignId = 1;
    std::array<std::vector<std::int32_t>, kGroupCount> squadGroups;

private:
    /// Every column has the same number of tiles: the file stores one size.
    bool gridIsRegular() const;
    CampaignTile* tileAt(std::int32_t x, std::int32_t y);
    const CampaignTile* tileAt(std::int32_t x, std::int32_t y) const;
    /// Writes the entity's file into a new in-memory file; null when the write fails.
    static Ref<File> writeEntityData(EntityHandle handle);
    /// A carried actor's level, outdoorsman skill and campaign perks.
    void countInCarriedActor(Entity& actor);
    /// The position of the recruit with the template path (any case); -1 when none.
    std::int32_t findRecruit(const String& templatePath) const;
};

/// The one campaign record; null before start-up and after shutdown.
extern Campaign* theCampaign;
/// The campaign file the running campaign came from.
extern String campaignFilePath;

/// A campaign exists and plays in tough-guy mode.
bool isToughGuy();
/// The text of the key in "locale/game/generic_mission.txt"; "" when missing.
String genericMissionText(const String& key);
