#pragma once
// Makes the triggers mission: one squad member of the local player standing
// on an exit grid, and a trigger that briefs the player in a text pop-up,
// adds and completes an objective, adds three debrief texts out of order and
// shows them, plays a starter sound and opens the exit grids; a second one
// ends the mission on the win screen once the squad stands there with them open. The same options always give the same bytes.

#include <string>

class World;

namespace triggersgen {

/// Where the mission lives under a data folder.
inline constexpr const char* kMissionPath = "missions/triggers.mis";
/// The mission's text table, written from speechText.
inline constexpr const char* kSpeechPath = "missions/triggers_speech.txt";
/// The starter sound the mission plays.
inline constexpr const char* kSoundPath = "sound/game/BUTN_BigRed.wav";
/// The World variable the briefing trigger sets once its actions are done.
inline constexpr const char* kDoneVariable = "objective done";

struct Options {
    /// Also queues a movie after the sound (for the lockstep tests); the
    /// starter mission has none.
    bool movie = false;
};

/// The mission's texts: the briefing and its title, the objective and the
/// debrief texts, added to the generic mission texts.
std::string speechText();

/// Fills a World (reset first) with the mission. The starter templates must
/// be readable. False when an entity could not be made.
bool fillWorld(World& world, const Options& options = {});

/// The mission file bytes as World::writeWorldFile writes them; empty on failure.
std::string missionBytes(World& world, const Options& options = {});

}  // namespace triggersgen
