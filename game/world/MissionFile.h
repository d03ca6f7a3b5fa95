#pragma once
// Process-wide state of mission and saved-game files (read and written by the
// World, WorldFile.cpp) and the helpers of their reader.

#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"

/// The path given to the last World::loadMission; written into saved games.
extern String currentMissionPath;
/// Set while a saved game is read or written, and left set after one was loaded.
extern bool saveGameMode;

/// A saved game's state is being read into the World now (its file, or the
/// snapshot being restored), its entities' starts included. Unlike
/// saveGameMode, it ends with the read: the game played on afterwards must
/// do what a game never saved does.
bool savedGameLoading();

/// Marks the World's state as being read for its lifetime (nests).
class WorldStateReadScope {
public:
    WorldStateReadScope();
    ~WorldStateReadScope();
    WorldStateReadScope(const WorldStateReadScope&) = delete;
    WorldStateReadScope& operator=(const WorldStateReadScope&) = delete;
};
/// The briefing's voice beside the mission's speech file: its base name +
/// "_BRIEF" (the "_BRIEFclean" file under the language filter when it
/// exists) + ".mp3"; empty when the path would leave the data tree.
String briefingVoiceOf(const String& speechFile);
/// A mission of version 65 or later supplied its light colours; the time of
/// day set-up reads it once and clears it.
extern bool missionHasLightColours;

/// The text of a read error: "mission_read" + chunk in the error tables with
/// "<file>" and "<num>" (num -1: none) replaced; reported as a warning.
String missionReadErrorText(const String& chunkName, const String& fileName, std::int32_t num);
/// Throws XMissionRead with that text for the chunk of currentMissionPath.
[[noreturn]] void throwMissionRead(const char* chunk, std::int32_t num = -1);
/// Entity::start on the entity of the handle (the null entity when stale);
/// restored: as one read back from a saved game.
void startEntity(EntityHandle handle, bool restored);
/// Puts the process-wide state back to its start-up values (tests).
void resetMissionFileStateForTests();
