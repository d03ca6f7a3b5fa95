#pragma once
// The squad selection of a multiplayer game: each player picks up to six
// characters from the ready-made or the own saved ones, against the game's
// points and the host's clock, while chatting with the others. The chosen
// squad goes to the client as character blobs; none of the offered entities
// stays in the World once the screen ends.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "game/gui/screens/WRecruit.h"

class Client;
class Event;
class TextChangedEvent;
class WBackground;
class WQELButton;
class WQELCheckBox;
class WQELEditBox;
class WQELText;
class WTextList;

class WMultiRecruit : public WRecruit {
public:
    static constexpr const char* kBackground = "gui/back/recruitMulti";
    static constexpr std::int32_t kSlots = 6;
    /// The screen's results: a squad went to the client, or the player left.
    static constexpr std::int32_t kChosen = 4;
    static constexpr std::int32_t kLeft = 16;

    /// The questions the screen asks; tests answer them.
    struct Prompts {
        /// Yes or no on the text; true for yes.
        std::function<bool(WWindow* parent, const String& text)> confirm;
        std::function<void(WWindow* parent, const String& key)> error;
    };
    static Prompts& prompts();

    /// Offers the client's available characters. A hosted server is the
    /// client's: the screen reaches it through the client and holds none.
    WMultiRecruit(WWindow* parent, Client& client);
    ~WMultiRecruit() override;

    void onCandidateSelected(EntityHandle candidate) override;
    void showCandidate(EntityHandle candidate) override;
    std::int32_t memberCount() override;
    EntityHandle memberAt(std::int32_t slot) override;
    std::int32_t slotCount() override { return kSlots; }
    /// Hires the selected free candidate into the slot, or takes the selected member out.
    void hire(std::int32_t slot) override;
    void dismiss(std::int32_t slot) override;
    std::int32_t maxMembers() override;
    /// Hands the squad to the client in slot order and closes with kChosen.
    void finish() override;
    /// Keeps the session serviced and counts down.
    void tick() override;
    void onChatMessage(std::int32_t playerId, const String& body, const String& line, bool team) override;

    void onCustomCharsToggled(Event* event = nullptr);
    void onExit(Event* event = nullptr);
    /// The selection time ran out (delivered from the event queue).
    void onSelectTimer(Event* event);
    void onTimeOut();
    void onChatEntered(TextChangedEvent* event);
    /// Packs the slots, sets the buttons and rebuilds the list of the shown set.
    void refreshSquad();
    /// Removes every offered entity from the World.
    void discardAll();
    /// A ready-made multiplayer character, as opposed to a player's own.
    static bool isTemplateCharacter(EntityHandle candidate);
    /// Whole seconds left, never below 0.
    std::int64_t secondsLeft() const;
    /// The game's points less what the squad costs; below 0 when over.
    std::int64_t pointsLeft();
    /// Without points anybody; else a candidate the points left pay for.
    bool affordable(EntityHandle candidate);

    std::array<EntityHandle, kSlots> squad;
    /// Every character offered, whichever set the list shows.
    std::vector<EntityHandle> offered;
    WQELText* timerText = nullptr;
    WQELText* costText = nullptr;
    WQELText* pointsText = nullptr;
    /// Why Done is closed: the squad costs more than the game's points.
    WQELText* overPointsText = nullptr;
    WQELButton* exitButton = nullptr;
    WQELCheckBox* customCharsBox = nullptr;
    std::int32_t savedTemplateTop = 0;
    std::int32_t savedTemplateSelection = 0;
    std::int32_t savedCustomTop = 0;
    std::int32_t savedCustomSelection = 0;
    WQELEditBox* chatEntry = nullptr;
    WTextList* chatList = nullptr;
    /// When the selection time is up, on the client's clock.
    std::int64_t selectDue = 0;

private:
    std::int64_t now() const;
    void showTimeLeft();
    /// Hire, dismiss and done as the selected row and the squad allow.
    void updateButtons();
    /// Members' rows grey, candidates above the game's points dark red.
    void markRows();
    void end(std::int32_t result);

    Client& client_;
    bool ended_ = false;
    bool timeUp_ = false;
};

/// The front end's squad selection: the screen on the root the function gives, and
/// the wait screen over it while the squad list loads.
void registerMultiRecruitScreen(std::function<WWindow*()> root);
