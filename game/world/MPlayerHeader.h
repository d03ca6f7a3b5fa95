#pragma once
// The multiplayer header every mission carries ("<mph>"): game type, the teams
// and human players it was saved with, player limits, text keys, the speech
// file and a minimap picture; and the minimap objective markers ("<mnob>").

#include <cstdint>
#include <vector>

#include "engine/image/ImageZAR.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;

class MPlayerHeader {
public:
    static constexpr std::int32_t kVersion = 8;
    /// The most entries a stored list may hold.
    static constexpr std::uint32_t kMaxListCount = 1u << 16;

    enum GameType : std::int32_t { Normal = 0, Skirmish = 1, Assault = 2, CaptureTheFlag = 3, ScavengerHunt = 4 };

    MPlayerHeader() { clear(); }
    /// Every field to its default; the minimap image released.
    void clear();
    /// Clears first; versions 1 to 8. A wrong tag warns "invalid mplayer
    /// Header"; a failed read keeps the fields read so far and valid 0.
    bool read(BIStream& in);
    bool write(BOStream& out) const;
    /// Assault and capture the flag, else teamsOnly.
    bool isTeamGame() const;
    /// Never for assault; always for the other typed games; pointsLimitOn for normal games.
    bool hasPointsLimit() const;

    std::uint8_t valid = 0;
    String name;
    std::int32_t gameType = Normal;
    std::vector<String> teamNames;
    std::vector<std::int32_t> teamNumbers;
    std::vector<String> playerNames;
    std::vector<std::int32_t> playerIndices;
    std::vector<std::int32_t> playerTeams;
    std::vector<std::int32_t> playerColours;
    String mapNameKey;
    String mapAuthorKey;
    String mapDescriptionKey;
    std::int32_t maxPlayers = 2;
    String speechFilePath;
    std::uint8_t teamsOnly = 0;
    std::uint8_t allowChooseSquad = 1;
    std::uint8_t pointsLimitOn = 1;
    Ref<ImageZAR> minimapImage;
};

/// "mm_normal" .. "mm_scavengerHunt", the type clamped to 0..4.
String gameTypeKey(std::int32_t gameType);
/// The game text for "name_" + the key.
String gameTypeName(std::int32_t gameType);
/// The game text for "desc_" + the key.
String gameTypeDescription(std::int32_t gameType);

/// One objective mark of the minimap.
struct MinimapObjective {
    static constexpr std::int32_t kVersion = 2;

    /// Versions 1 and 2; a wrong tag warns "invalid minimap objective".
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    std::int32_t x = 0;
    std::int32_t y = 0;
    String titleKey;
    /// 0..2: 10, 20 or 30 pixels from centre to edge.
    std::int32_t size = 0;
    /// 0..2: one of three preset colours.
    std::int32_t colour = 0;
    std::int32_t number = 0;
};
