// The mission sound table and the mission music controller: ambient tracks at
// long random intervals with overlays on top, and battle music while the
// threat in view is high, closed by an end sting. Every draw comes from the
// sound output's own generator, so music never disturbs the lockstep sequence.

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/report/ErrorReporter.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/CampaignServices.h"
#include "game/world/MissionMusic.h"
#include "game/world/World.h"

namespace {

// Indexed by the row kept in battleTrack: a threat class, a random draw in multiplayer, or 8 in
// the final mission.
constexpr const char* kBattleLoops[9] = {"battle/MX_BA_RAI.mp3", "battle/MX_BA_REA.mp3", "battle/MX_BA_MUT.mp3",
                                         "battle/MX_BA_GHO.mp3", "battle/MX_BA_ROB.mp3", "battle/MX_BA_CRI.mp3",
                                         "battle/MX_BA_TRI.mp3", "battle/MX_BA_GEN.mp3", "battle/MX_BA_FIN.mp3"};
// Must keep the order of kBattleLoops, since one row picks both the loop and the sting that closes
// it.
constexpr const char* kBattleStings[9] = {
    "battle/MX_BA_RAI_END.mp3", "battle/MX_BA_REA_END.mp3", "battle/MX_BA_MUT_END.mp3",
    "battle/MX_BA_GHO_END.mp3", "battle/MX_BA_ROB_END.mp3", "battle/MX_BA_CRI_END.mp3",
    "battle/MX_BA_TRI_END.mp3", "battle/MX_BA_GEN_END.mp3", "battle/MX_BA_FIN_END.mp3"};

/// The shared sample voice of end stings and overlays.
constexpr std::int32_t kMusicVoice = -2;
/// A sound table names at most this many overlays; a larger count is a damaged table.
constexpr std::int32_t kMaxOverlays = 1024;

std::int32_t clampRow(std::int32_t row) { return std::clamp(row, 0, 8); }

/// The file name without folders and extension, in lower case.
std::string baseNameLower(const std::string& path) {
    // Either slash ends a folder, and only the last dot starts the extension:
    // "maps/Mission26.a.map" becomes "mission26.a".
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool inFinalMission() { return baseNameLower(CampaignServices::get().currentMissionFile().c_str()) == "mission26"; }

}  // namespace

// The state lives outside World, so it outlasts any one World until resetMissionMusicState puts
// the defaults back.
MissionMusicState& missionMusicState() {
    static MissionMusicState state;
    return state;
}

void resetMissionMusicState() { missionMusicState() = MissionMusicState(); }

const char* battleMusicLoop(std::int32_t row) { return kBattleLoops[clampRow(row)]; }
const char* battleMusicEndSting(std::int32_t row) { return kBattleStings[clampRow(row)]; }

String ambientMusicTrack(const String& stem, std::int32_t n) {
    String track;
    track.format("mission/%s%d.mp3", stem.c_str(), static_cast<int>(n));
    return track;
}

void World::loadMissionSoundFile(const String& path) {
    // An empty path keeps the table already loaded, whereas a failed load leaves an empty one.
    if (path.length() == 0) return;
    missionSoundTable.clear();
    if (!missionSoundTable.Load(path)) {
        reportWarning("game/world/world-sound", 40, "Could not locate mission sound file");
        missionSoundTable.clear();
    }
}

void World::readAmbientSoundTable() {
    std::vector<String> names;
    Dictionary::tokenize(missionSoundTable.Find(String("ambientSoundTable")), names);
    ambientEmitters.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        AmbientSound emitter;
        if (!emitter.parse(names[i], missionSoundTable)) continue;
        // The key follows the position in the name list, not in ambientEmitters: if the second
        // name fails to parse, the third still gets 5002.
        emitter.ownerKey = 5000 + static_cast<std::int32_t>(i);
        ambientEmitters.push_back(emitter);
    }
}

void World::readAmbientMusic() {
    // A zero timer counts as run out, so updateMusic need not wait out a pause before the first
    // track.
    ambientMusicTimer = 0.0f;
    ambientMusic = missionSoundTable.Find(String("ambientMusic"));
    std::int32_t count = 0;
    missionSoundTable.readInt(String("numAmbientOverlays"), count, 0);
    if (count < 0 || count > kMaxOverlays) {
        reportWarning("game/world/world-sound", 60, "numAmbientOverlays %d out of range", static_cast<int>(count));
        // A negative count becomes 0 and one above the limit becomes 1024, which bounds the
        // allocation and the loop below.
        count = std::clamp(count, 0, kMaxOverlays);
    }
    ambientOverlayCount = count;
    ambientOverlays.assign(static_cast<std::size_t>(count), String());
    for (std::int32_t i = 0; i < count; ++i) {
        String key;
        key.format("ambientOverlay_%d", static_cast<int>(i));
        ambientOverlays[static_cast<std::size_t>(i)] = missionSoundTable.Find(key);
    }
}

void World::clearMusicState() { threatLevels.fill(0.0f); }

float World::getTotalThreat() const {
    float total = 0.0f;
    for (float level : threatLevels) total += level;
    return total;
}

std::int32_t World::getDominantThreatClass() const {
    // Class 7 is the default and wins ties, because a later class must be strictly higher. Class 0
    // is not compared: with threat in class 0 alone, the answer is still 7.
    std::int32_t chosen = 7;
    for (std::int32_t c = 1; c < 9; ++c) {
        if (threatLevels[static_cast<std::size_t>(c)] > threatLevels[static_cast<std::size_t>(chosen)]) chosen = c;
    }
    return chosen;
}

void World::collectSoundZoneNames(std::vector<String>& out) const {
    out.clear();
    for (const Zone& zone : zones) {
        if (zone.soundZone != 0) out.push_back(zone.name);
    }
}

void World::removeSoundZones() {
    zones.erase(std::remove_if(zones.begin(), zones.end(), [](const Zone& zone) { return zone.soundZone != 0; }),
                zones.end());
}

// Runs a cycle in battleMusicState: 0 is ambient, 1 is battle music, 2 is the end sting. The first
// half moves between these states, and the second half starts ambient tracks and overlays.
void World::updateMusic() {
    AmbientSoundOutput& output = ambientSoundOutput();
    MissionMusicState& state = missionMusicState();
    if (!output.musicAvailable()) return;
    // In this mode the mission music is bypassed: threat levels, timers and battle state stay as
    // they are.
    if (output.isRandomMp3On()) {
        if (!output.isMusicPlaying()) output.playMusic(String(""), 1, 0);
        return;
    }
    const float now = nextTickTime;
    if (handler != nullptr) handler->updateThreatLevels();
    const float total = getTotalThreat();
    // Outside multiplayer a battle starts at a total of 4.0 but ends only below 0.5, so a threat
    // hovering around 4.0 does not switch the music back and forth.
    const bool battleOver = multiplayer != 0 ? battleHoldTime < now : total < 0.5f;

    if ((total >= 4.0f || battleHoldTime > now) && battleMusicState == 0) {
        // The ambient position is taken before the battle loop replaces the track. When nothing is
        // playing, savedPosition is left alone.
        if (output.isMusicPlaying()) state.savedPosition = output.getMusicPosition();
        state.battleTrack = getDominantThreatClass();
        if (multiplayer != 0) state.battleTrack = output.drawRandom() % 9;
        // The later choice wins, so the final mission plays row 8 in multiplayer too.
        if (inFinalMission()) state.battleTrack = 8;
        output.playMusic(String(battleMusicLoop(state.battleTrack)), 0, 0);
        battleMusicState = 1;
    } else if (!output.isMusicPlaying() && battleMusicState == 2) {
        // The ambient track waits until the shared voice has finished the sting.
        if (!output.isPlaying(kMusicVoice)) {
            // A position of -1 means there is nothing to resume. It is set again after use, so one
            // saved position resumes one time only.
            if (state.savedPosition != -1) {
                const String track = state.lastAmbientTrack.length() != 0 ? state.lastAmbientTrack : ambientMusic;
                output.playMusic(track, 1, state.savedPosition);
                state.savedPosition = -1;
            }
            battleMusicState = 0;
        }
    } else if (battleMusicState == 1) {
        if (!battleOver) {
            // A lull shorter than the grace period does not end the battle.
            state.endStingTime = 0.0f;
        } else if (state.endStingTime == 0.0f) {
            // Zero means that no end is pending. If the battle is first found over at 100, the
            // sting comes at the first update past 101.25, unless renewed threat resets the time
            // before then.
            state.endStingTime = now + 1.25f;
        } else if (state.endStingTime < now) {
            // The loop has to stop here, since the step out of state 2 requires that no music is
            // playing.
            output.stopMusic(true);
            String sting("music/");
            sting += String(battleMusicEndSting(state.battleTrack));
            output.play(kMusicVoice, sting, false, 0);
            battleMusicState = 2;
            state.endStingTime = 0.0f;
        }
    }

    if (!output.isMusicPlaying()) {
        // The first silent update after an ambient track only sets the pause, and later ones wait
        // for it to run out. The flag stays set through a battle, so a track that was interrupted
        // still leads to a pause.
        if (state.ambientWasPlaying) {
            ambientMusicTimer = now + output.randomRange(240.0f, 540.0f);
            state.ambientWasPlaying = false;
        } else if (ambientMusicTimer < now) {
            // Picks variant 1 or 2: with the stem "forest" the track is "mission/forest1.mp3" or
            // "mission/forest2.mp3".
            const std::int32_t n = 1 + output.drawRandom() % 2;
            const String track = ambientMusicTrack(ambientMusic, n);
            state.lastAmbientTrack = track;
            output.playMusic(track, 1, 0);
            // Holds the first overlay back until the new track has run for a while.
            nextOverlayTime = now + output.randomRange(10.0f, 20.0f);
        }
    } else if (battleMusicState == 0) {
        state.ambientWasPlaying = true;
        if (nextOverlayTime < now && ambientOverlayCount > 0 && !ambientOverlays.empty()) {
            const std::int32_t count = static_cast<std::int32_t>(ambientOverlays.size());
            std::int32_t i = output.drawRandom() % count;
            // One redraw makes a repeat rarer without ruling it out: with four evenly drawn
            // overlays the chance falls from 1 in 4 to 1 in 16. Looping until the index differs
            // would never end with a single overlay.
            if (i == state.lastOverlay) i = output.drawRandom() % count;
            state.lastOverlay = i;
            String overlay("music/mission/");
            overlay += ambientOverlays[static_cast<std::size_t>(i)];
            overlay += String(".mp3");
            output.play(kMusicVoice, overlay, false, 0);
            nextOverlayTime = now + output.randomRange(10.0f, 20.0f);
        }
    }
}
