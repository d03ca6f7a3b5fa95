#pragma once
// How the last mission ended, as the End Mission trigger action leaves it for
// the session loop that picks the end-of-game picture. Cleared once shown.

struct MissionOutcome {
    bool won = false;
    bool failed = false;
    bool dead = false;
    /// The failure picture shows a man (the viewing player's first squad member).
    bool leaderIsMale = true;

    /// The older name of leaderIsMale.
    bool& malePicture() { return leaderIsMale; }
    bool malePicture() const { return leaderIsMale; }

    bool any() const { return won || failed || dead; }
    void clear() { won = failed = dead = false; }
};

/// The program's one outcome record.
inline MissionOutcome& missionOutcome() {
    static MissionOutcome outcome;
    return outcome;
}

/// Set at each turn of the campaign loop; the Go To Mission trigger action
/// clears it when it picks the next mission.
inline bool& campaignLoopCheck() {
    static bool check = false;
    return check;
}
