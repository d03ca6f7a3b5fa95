#pragma once
// Makes the starter campaign's own missions: the outpost, the ferry and the
// wreck. Each is a small walled field of the skirmish art with no squad of
// its own (the campaign brings the one it carries), a spawn point for the
// squad's first visit in the south, a "Revisit" point for later visits near
// the north edge, and an exit grid along that edge that takes the squad back
// to the world map once every member stands on it. A start trigger adds the
// place's objective; once it has run, the mission has no trigger left and
// the exit opens. The wrist computer's map page shows the field drawn from
// the same layout, north up, with markers for the squad's ways in, what the
// objective names and the exit. The ferry also holds a body and a crate to
// loot, and shows a film on arrival that the wrist computer's archives keep;
// its north edge ends the campaign instead of leading back.
// Its two encounter landscapes are wider open fields with a
// "Revisit" point in the middle, where the squad meets an encounter, generic
// points for the encounter's groups 36 world units around it, and exit grids
// along every edge, open from the start. A meeting opens at the first tick,
// before anyone has had time to act: turn by turn when the game's setting
// asks for it, and with a note that holds the game until it is read and
// tells how to fight turn by turn. The same index always gives the same bytes.

#include <cstdint>
#include <string>

class World;

namespace campaignmissiongen {

inline constexpr std::int32_t kMissionCount = 3;

/// The mission file of a place (0 outpost, 1 ferry, 2 wreck) under a data folder.
const char* missionPath(std::int32_t index);
/// Its text table, written from speechText.
const char* speechPath(std::int32_t index);
/// The objective key its start trigger adds.
const char* objectiveKey(std::int32_t index);

/// The squad's slot: the local human's.
inline constexpr std::int32_t kSquadPlayer = 1;
/// Map units on each side of the square map: a field of 32 world units.
inline constexpr std::int32_t kMapSize = 128;
/// The exit grid: the ground tiles from this map row (z) to the north edge.
inline constexpr std::int32_t kExitFromZ = 112;
/// Where the squad enters on its first visit and on later visits, world units.
inline constexpr float kFirstVisitX = 8.0f;
inline constexpr float kFirstVisitZ = 6.0f;
inline constexpr float kRevisitX = 24.0f;
inline constexpr float kRevisitZ = 23.0f;
/// The outpost's medical kit, left before its shed for the squad to find.
inline constexpr const char* kOutpostKitTag = "outpost kit";
/// The outpost's shed door, made from the starter door template.
inline constexpr const char* kOutpostDoorTag = "shed door";
/// The outpost's recruit master, beside the squad's first entry.
inline constexpr const char* kOutpostRecruiterTag = "outpost recruiter";
inline constexpr float kOutpostRecruiterX = 3.0f;
inline constexpr float kOutpostRecruiterZ = 10.0f;
/// The campaign's next place, which the outpost makes known.
inline constexpr const char* kNextLocationKey = "qel_ferry";
/// The recruit rows the outpost's start applies.
inline constexpr const char* kOutpostRecruitTag = "qel_start";

/// The ferry's dead ferryman with his belongings on him, and the crate left
/// on the landing: what the squad finds there it takes in the loot window.
inline constexpr const char* kFerryBodyTag = "ferry body";
inline constexpr const char* kFerryCrateTag = "ferry crate";
inline constexpr float kFerryBodyX = 14.0f;
inline constexpr float kFerryBodyZ = 10.0f;
inline constexpr float kFerryCrateX = 20.0f;
inline constexpr float kFerryCrateZ = 8.0f;
/// The film the ferry shows on arrival, and its title in the wrist
/// computer's archives (a generic mission text, so every mission reads it).
inline constexpr const char* kFerryMovie = "movie/ferry.avi";
inline constexpr const char* kFerryMovieTitle = "qel_movie_ferry";
/// The ferry is the campaign's last place: the whole squad on its north
/// band completes its objective, the closing word shows and the campaign
/// ends won. The band is a zone over the exit grid's tiles.
inline constexpr const char* kFerryEndZone = "ferry north band";
inline constexpr const char* kFerryLocationKey = "qel_ferry";
inline constexpr const char* kFerryClosingKey = "qel_ferry_closing";

/// The encounter landscapes (0 fields, 1 riverbank).
inline constexpr std::int32_t kLandscapeCount = 2;
/// Map units on each side of a landscape: 96 world units.
inline constexpr std::int32_t kLandscapeSize = 384;
/// The landscape's "Revisit" point in the middle, and how far across and
/// along its generic points lie from it (world units): inside the ring the
/// world spawns a meeting's forces on (30 to 50 units out), and with the ten
/// units a member may be put off its point, clear of the squad and of the
/// exit band round the edge.
inline constexpr float kLandscapeCentre = 48.0f;
inline constexpr float kLandscapeAcross = 28.0f;
inline constexpr float kLandscapeAlong = 24.0f;
/// Two more points straight south and north of it.
inline constexpr float kLandscapeAhead = 31.0f;
/// The mission file of a landscape under a data folder.
const char* landscapePath(std::int32_t index);
/// The text table both landscapes read, written from landscapeSpeechText.
inline constexpr const char* kLandscapeSpeechPath = "locale/missions/qel/landscapes.txt";
std::string landscapeSpeechText();

/// The place's texts, added to the generic mission texts.
std::string speechText(std::int32_t index);

/// Fills a World (reset first) with the place. The starter templates and
/// the skirmish art must be readable. False when an entity could not be made.
bool fillWorld(World& world, std::int32_t index);

/// The mission file bytes as World::writeWorldFile writes them; empty on failure.
std::string missionBytes(World& world, std::int32_t index);

/// Fills a World (reset first) with the landscape; false when something could not be made.
bool fillLandscape(World& world, std::int32_t index);
/// The landscape's mission file bytes; empty on failure.
std::string landscapeBytes(World& world, std::int32_t index);

}  // namespace campaignmissiongen
