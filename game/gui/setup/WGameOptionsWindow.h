#pragma once
// The host's window for the rules of a network game: turn-based mode,
// bandwidth, line of sight, violence, squad points, time of day, friendly
// fire, speed, spectating, experience, own characters, squad size, games,
// points limit and the turn and game time limits. It edits a copy of the
// server's settings; Done hands the copy to the server, which sends it to
// every player with their ready flags cleared, and keeps it in the program's
// settings; Cancel drops it.

#include <cstdint>

#include "common/Options.h"
#include "engine/gui/WPicture.h"
#include "engine/string/String.h"

class CheckBoxChangeEvent;
class Event;
class Server;
class TextChangedEvent;
class WQELCheckBox;
class WQELFloatBox;
class WQELIntBox;
class WQELLiteText;
class WQELMediumText;
class WQELPullDownList;
class WQELSlider;
class WRadioButton;

class WGameOptionsWindow : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/server_options";
    /// The window closes with this whatever was pressed.
    static constexpr std::int32_t kClosed = 16;
    /// The bandwidth knob's positions, slowest first: ticks between command frames.
    static constexpr std::int32_t kBandwidths[4] = {16, 8, 4, 2};
    /// The time-of-day entries: random, the mission's own, then fixed hours.
    static constexpr float kTimesOfDay[6] = {-1.0f, 0.0f, 6.0f, 12.0f, 17.0f, 24.0f};

    /// What the lobby tells of its mission and its game.
    struct LobbyGame {
        /// The mission counts points: the points limit shows, with this word after it.
        bool hasPointsLimit = false;
        String pointsLimitUnit;
        /// The server plays the stored settings with the single-player overrides.
        bool localGame = false;
    };

    /// Centred in the parent, the lobby.
    WGameOptionsWindow(WWindow* parent, Server& server, const LobbyGame& game);
    ~WGameOptionsWindow() override;
    /// The wells of the background picture under the squad points and time of day lists.
    std::vector<Rect> drawnFrames() const override;

    /// The knob position of a bandwidth; -1 for a value it does not offer.
    static std::int32_t bandwidthPosition(std::int32_t bandwidth);
    /// The time-of-day entry of an hour; -1 for one it does not offer.
    static std::int32_t timeOfDayEntry(float hour);

    // The controls' handlers: each writes only the copy.
    void onTurnBased(Event* event);
    void onBandwidth(Event* event);
    void onLineOfSight(Event* event);
    void onViolence(Event* event);
    void onGamePoints(Event* event);
    void onTimeOfDay(Event* event);
    void onFriendlyFire(Event* event);
    void onSpeed(Event* event);
    void onSquadSize(TextChangedEvent* event);
    void onNumGames(TextChangedEvent* event);
    void onPointsLimit(TextChangedEvent* event);
    void onRespawnDelay(TextChangedEvent* event);
    void onTurnTime(TextChangedEvent* event);
    void onGameTime(TextChangedEvent* event);
    void onSpectate(CheckBoxChangeEvent* event);
    void onAllowXP(CheckBoxChangeEvent* event);
    void onCustomChars(CheckBoxChangeEvent* event);
    void onRespawning(CheckBoxChangeEvent* event);
    void onTurnTimeOn(CheckBoxChangeEvent* event);
    void onGameTimeOn(CheckBoxChangeEvent* event);

    void onDone(Event* event);
    void onCancel(Event* event);
    /// Every control back to the defaults of a new installation.
    void onDefault(Event* event);
    /// What shows depends on the mode, the mission and the switches; the
    /// check boxes' labels and the percentages follow the copy.
    void refresh();

    const GameSettings& settings() const { return settings_; }

    WRadioButton* turnBasedKnob = nullptr;
    WRadioButton* bandwidthKnob = nullptr;
    /// Null while the violence level is locked.
    WRadioButton* violenceKnob = nullptr;
    WRadioButton* sightKnob = nullptr;
    WQELPullDownList* timeOfDayList = nullptr;
    WQELMediumText* speedTitle = nullptr;
    WQELLiteText* speedPercent = nullptr;
    WQELLiteText* friendlyFirePercent = nullptr;
    WQELPullDownList* gamePointsList = nullptr;
    WQELIntBox* squadSizeBox = nullptr;
    WQELCheckBox* spectateCheck = nullptr;
    WQELCheckBox* allowXPCheck = nullptr;
    WQELIntBox* respawnDelayBox = nullptr;
    WQELSlider* friendlyFireSlider = nullptr;
    WQELFloatBox* gameTimeBox = nullptr;
    WQELSlider* speedSlider = nullptr;
    WQELIntBox* turnTimeBox = nullptr;
    WQELMediumText* respawnDelayTitle = nullptr;
    WQELLiteText* respawnDelayUnit = nullptr;
    WQELMediumText* pointsLimitTitle = nullptr;
    WQELLiteText* pointsLimitUnit = nullptr;
    WQELCheckBox* respawningCheck = nullptr;
    WQELMediumText* turnTimeTitle = nullptr;
    WQELLiteText* turnTimeUnit = nullptr;
    WQELCheckBox* turnTimeCheck = nullptr;
    WQELLiteText* gameTimeUnit = nullptr;
    WQELCheckBox* gameTimeCheck = nullptr;
    WQELCheckBox* customCharsCheck = nullptr;
    WQELIntBox* numGamesBox = nullptr;
    WQELIntBox* pointsLimitBox = nullptr;

private:
    /// The boxes, check boxes, sliders and lists show the copy; the knobs are set apart.
    void showCopy();
    void showPercentages();

    bool hasPointsLimit_;
    bool localGame_ = false;
    Server& server_;
    GameSettings settings_;
};
