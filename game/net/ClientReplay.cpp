// Saving the last game as a replay and playing one back.
#include "common/CommandLine.h"
#include "engine/filemanager/FileManager.h"
#include "engine/stream/BOStream.h"
#include "game/net/Client.h"
#include "game/world/WorldLog.h"

bool Client::saveLastReplay() {
    // A replay of a game changed outside its commands would play another game.
    if (recordingStopped) {
        worldLog("No replay saved: this game was not recorded whole");
        return true;
    }
    fileManager().makeFolder(String(Recording::kFolder));
    if (startState().recordInput) return recordedInput.saveLast();
    String path(Recording::kFolder);
    path += "/";
    path += Recording::kLastName;
    return recording.save(path);
}

void Client::playReplay(const Recording& played) {
    // The recording may be this client's own, which is cleared below.
    const Recording replay = played;
    recording.clear();
    receivedSetup.clear();
    resetSession();
    replayMode = true;
    receiveGameSettings(replay.gameInfo.data(), static_cast<std::uint32_t>(replay.gameInfo.size()));
    receiveStartSeed(replay.startSeed.data(), static_cast<std::uint32_t>(replay.startSeed.size()));
    // No server sends Start to a replay: it is joined and running from here.
    joined = true;
    started = true;
    enterMission();
    // A live game runs the triggers before the first tick and only then
    // receives the setup strings; its window spawns the replay's the same way.
    replaySetupStrings_ = replay.setupStrings;
    for (const CommandFrame& frame : replay.frames) frames_.push_back(frame.clone());
}
