#pragma once
// Makes the outpost mission: a calm place where the player's squad meets a
// trader of another side who barters in scrip and gambles, and greets the
// squad in the speech window when talked to, and a guard who says a line over
// his head. The squad carries scrip and pull tabs; the trader has goods to
// sell; a chest of supplies stands beside where the squad arrives. A briefing, objectives (the first done on arrival),
// a map picture and its markers fill the wrist computer. The same call always gives the same bytes.

#include <string>

class World;

namespace outpostgen {

/// Where the mission lives under a data folder.
inline constexpr const char* kMissionPath = "missions/outpost.mis";
/// The mission's text table, written from speechText.
inline constexpr const char* kSpeechPath = "missions/outpost_speech.txt";
/// The trader's and the guard's tag names, which the tests look for.
inline constexpr const char* kTraderName = "Trader";
inline constexpr const char* kGuardName = "Guard";
/// The chest the squad finds beside where it arrives.
inline constexpr const char* kChestName = "outpost chest";

/// The speech lines, added to the generic mission texts.
std::string speechText();
/// Fills a World (reset first) with the mission. The starter templates must
/// be readable. False when an entity could not be made.
bool fillWorld(World& world);
/// The mission file bytes as World::writeWorldFile writes them; empty on failure.
std::string missionBytes(World& world);

}  // namespace outpostgen
