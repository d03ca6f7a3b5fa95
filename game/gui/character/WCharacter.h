#pragma once
// The one window through which a character is created and reviewed: in the
// game (window 3), in a new campaign's creation, the multiplayer set-up, the
// recruit screen and the entity editor. Every choice is recorded as a change
// of the character record against the window's own copy of the sheet; the
// character is written back only on done, and cancel restores its race.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/map/EntityHandle.h"
#include "engine/time/TimeManager.h"
#include "game/core/ActorStatus.h"
#include "game/core/CharacterDelta.h"
#include "game/core/CharacterSheet.h"
#include "game/core/GameData.h"
#include "game/world/WorldPauseHolder.h"

class CharacterIdentityPanel;
class Client;
class Entity;
class WKavDesc;
class WListBox;
class WTab;
class WTabGroup;
class WImageButton;
class WImageCheckBox;
class WPicture;
class WPortraitWindow;
class WQELButton;
class WQELSelectText;
class WQELSpinnerLarge;

/// The mode argument: one bit per flag.
using CharacterWindowFlags = std::uint8_t;

namespace charflags {
inline constexpr CharacterWindowFlags kCreating = 1;
inline constexpr CharacterWindowFlags kFollowSelection = 2;
inline constexpr CharacterWindowFlags kUnrestricted = 4;
inline constexpr CharacterWindowFlags kAnyRace = 8;
inline constexpr CharacterWindowFlags kNewCampaign = 16;
inline constexpr CharacterWindowFlags kAllowLevelRaise = 32;
inline constexpr CharacterWindowFlags kPointsMode = 64;
inline constexpr CharacterWindowFlags kEmbedded = 128;
}  // namespace charflags

class WCharacter : public WWindow {
public:
    static constexpr std::int32_t kAcceptedResult = 4;
    static constexpr std::int32_t kCancelledResult = 16;
    static constexpr std::int32_t kRightOrigin = 300;
    static constexpr std::uint8_t kReturnKey = 10;
    static constexpr std::uint8_t kEscapeKey = 11;
    static constexpr const char* kFirstTutorialText = "locale/missions/tutorial1/tutorial1.txt";

    WCharacter(WWindow* parent, const EntityHandle& entity, CharacterWindowFlags flags);
    ~WCharacter() override;

    /// Follows the first selected squad member with followSelection in a game.
    void tick() override;
    /// Writes the edited member back and shows the member given instead.
    void followTo(EntityHandle member);
    void onClose() override {}
    /// Return is done and Escape cancel (the game window hands them on).
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    void onDone(Event* event);
    void onCancel(Event* event);
    void onSave(Event* event);
    void onPerksButton(Event* event);
    void onPerkTimer(Event* event);

    void refreshAll();
    void updateSheet();

    /// The seven stats, the points or level lines, and their buttons.
    void buildStatsPanel();
    /// The condition lines and the derived statistics.
    void buildDerivedPanel();
    void refreshStats();
    void refreshDerived();
    /// Moves one point between the stat and the points left; refused moves change nothing.
    void changeStat(const String& key, std::int32_t delta);
    void onStatPlus(Event* event);
    void onStatMinus(Event* event);
    /// Grants the experience missing to the next level, through the rules unless unrestricted.
    void onLevelUp(Event* event);
    /// Steps back one level raise; with none left, restarts creation keeping the stats.
    void undoLevel();
    /// Shows the key of the clicked text or button in the description panel.
    void onDescribe(Event* event);
    /// The perks, status and kills tabs over one list (review only).
    void buildTabs();
    /// Describes the pressed tab; a tab not yet open fills the list.
    void onTab(Event* event);
    void refreshTab();
    void fillPerksTab();
    void fillStatusTab();
    void fillKillsTab();
    /// The game text "stat_rate%d" of the value clamped to 1..10.
    static String statRateText(std::int32_t value);
    /// Divides both numbers for display by the needed amount; the unit suffix, "" when none.
    static const char* scaleExperience(std::int64_t& experience, std::int64_t& next);
    void loadFromEntity();
    void commitToEntity();
    /// The creation checks; the first that fails shows its text and answers false.
    bool validateCreation();
    /// The perk loop; false when the player cancelled a perk pick.
    bool checkPerks();
    bool pickTraitSwap(int& gain, int& lose);
    bool pickTagSkill(int& skill);

    /// The edited entity; null for a handle gone stale (which is then cleared).
    Entity* entity();

    bool creating = false;
    bool followSelection = false;
    bool unrestricted = false;
    bool anyRace = false;
    bool newCampaign = false;
    bool allowLevelRaise = false;
    bool pointsMode = false;
    bool embedded = false;

    /// The running game's client, from the game main window; null outside a game.
    Client* gameClient = nullptr;
    RepeatTimer perkTimer;
    EntityHandle entityHandle;
    CharacterSheet sheet;
    Attributes baselineCurrent;
    Attributes committedBase;
    ActorStatus status;
    String pendingRace;
    String raceAtOpen;
    RaceStats raceBaseStats;
    CharacterData changes;
    bool perkPickDeclined = false;
    std::vector<Attributes> history;
    std::int32_t rightOrigin = kRightOrigin;
    std::int32_t leftOrigin = 0;

    WPicture* background = nullptr;
    WPicture* filler = nullptr;
    WPicture* rightFiller = nullptr;
    WQELButton* doneButton = nullptr;
    WQELButton* cancelButton = nullptr;
    WQELButton* saveButton = nullptr;
    WQELButton* perksButton = nullptr;
    WKavDesc* description = nullptr;
    WPortraitWindow* portraitStrip = nullptr;
    /// Name, age, sex, race, portrait, sprite preview, colours and the tough-guy box.
    std::unique_ptr<CharacterIdentityPanel> identity;

    static constexpr int kConditionLines = 9;
    static constexpr int kDerivedRows = 12;
    static constexpr std::int32_t kStatRow0 = 59;
    static constexpr std::int32_t kStatRowStep = 32;
    std::array<WImageButton*, Stats::kCount> statPlus{};
    std::array<WImageButton*, Stats::kCount> statMinus{};
    std::array<WQELSpinnerLarge*, Stats::kCount> statCounters{};
    std::array<WQELSelectText*, Stats::kCount> statRatings{};
    WQELSpinnerLarge* pointsCounter = nullptr;
    WQELSelectText* levelText = nullptr;
    WQELSelectText* experienceText = nullptr;
    WQELSelectText* nextLevelText = nullptr;
    WImageButton* levelUpButton = nullptr;
    std::array<WQELSelectText*, kConditionLines> conditionLines{};
    std::array<WQELSelectText*, kDerivedRows> derivedLines{};

    /// The skills column: values, tag boxes while creating, the slider in review.
    void buildSkillsPanel();
    void refreshSkills();
    /// Describes the skill and, in review, puts the slider on its row.
    void onSkillSelect(Event* event);
    /// One skill point on the selected skill (+1 or -1); false when refused.
    bool changeSkill(std::int32_t amount, bool validate);
    /// Shift: ten points; Control: until refused; else one.
    void onSkillPlus(Event* event);
    void onSkillMinus(Event* event);
    void onTagToggle(Event* event);
    /// The optional traits the pending race allows (creation only).
    void buildTraitsPanel();
    void refreshTraits();
    void onTraitToggle(Event* event);

    static constexpr std::int32_t kSkillRow0 = 68;
    static constexpr std::int32_t kSkillRowStep = 10;
    static constexpr std::int32_t kSliderRow0 = 58;
    static constexpr std::int32_t kSkillValueColumn = 200;
    static constexpr std::int32_t kMostSkillValue = 300;
    static constexpr int kTraitRows = 16;
    std::array<WImageCheckBox*, Skills::kCount> tagBoxes{};
    std::array<WQELSelectText*, Skills::kCount> skillTexts{};
    /// Tags left while creating, skill points in review.
    WQELSpinnerLarge* skillCounter = nullptr;
    WImageButton* skillSlider = nullptr;
    WImageButton* skillPlus = nullptr;
    WImageButton* skillMinus = nullptr;
    std::int32_t selectedSkill = 0;
    std::array<WImageCheckBox*, kTraitRows> traitBoxes{};
    std::array<WQELSelectText*, kTraitRows> traitTexts{};
    /// The trait each row shows; -1 for an empty row.
    std::array<std::int32_t, kTraitRows> traitRowIndex{};

    WTabGroup* tabGroup = nullptr;
    std::array<WTab*, 3> tabs{};
    WListBox* recordList = nullptr;
    String currentTab{"perks"};

private:
    /// The records this opening sent for a member that the game has not applied yet.
    struct SentRecords {
        Attributes baseWhenSent;
        std::vector<CharacterData> records;
    };

    /// In a running game a restricted window's write-back goes through the
    /// client, so it lands on a tick everywhere and in the replay.
    bool sendsThroughClient() const;
    /// Sends the recorded changes for the entity and keeps them until the game applies them.
    void sendChanges(Entity* target);
    /// Replays what was sent for the entity and not yet applied on the freshly loaded sheet.
    void replaySentRecords(Entity* target);
    /// A direct write-back in a running game: the recorded game would go another way.
    void endGameReplay();
    /// Runs a pick list modally over this window; its result.
    std::int32_t runPickList(WWindow* list);

    WorldPauseHolder worldPause_;
    std::map<std::uint32_t, SentRecords> sentRecords_;
};
