#pragma once
// The character window's top strip and right-hand column: the name, age,
// sex and race buttons, the portrait with the race's portrait list, the
// turning sprite preview, the three colour choosers and a new campaign's
// tough-guy box. During creation they change the character; in review the
// buttons only describe it.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/event/EventCallback.h"
#include "engine/image/Rect.h"
#include "engine/string/String.h"

class WCharacter;
class WEntityDisplay;
class WImageButton;
class WPortrait;
class WPullDownColorList;
class WQELCheckBox;
class WQELInputBox;

class CharacterIdentityPanel : public EventHandler {
public:
    static constexpr std::int32_t kPortraitLists = 7;
    static constexpr std::int32_t kNameLength = 11;
    static constexpr std::int32_t kBoxOk = 4;
    /// The portrait list files, in the order of portraitLists.
    static const char* const kPortraitListFiles[kPortraitLists];

    explicit CharacterIdentityPanel(WCharacter& window);
    ~CharacterIdentityPanel() override;

    /// Makes the widgets the window's flags ask for; reads the portrait lists during creation.
    void build();
    /// The button labels, then the portrait.
    void refreshIdentity();
    /// Rebinds the portrait and, in a new campaign, applies the race's list entry.
    void updatePortrait();

    void onName(Event* event);
    void onAge(Event* event);
    void onSex(Event* event);
    void onRace(Event* event);
    void onPortraitPrev(Event* event);
    void onPortraitNext(Event* event);
    void onTurnLeft(Event* event);
    void onTurnRight(Event* event);
    void onHairColour(Event* event);
    void onSkinColour(Event* event);
    void onOtherColour(Event* event);
    void onToughGuy(Event* event);
    /// Records the age one year up or down; no control calls them.
    void ageUp();
    void ageDown();
    /// Records the chosen entry of chooser 0 (hair), 1 (skin) or 2 (other) and shows it on the character.
    void applyColour(std::int32_t which);

    /// The portrait list of the race (for "QEL" and "Human" by the sheet's sex); an
    /// empty list for a race without one.
    const std::vector<String>& portraitListForRace(const String& race) const;

    /// Runs a text box modally; its result (tests answer it themselves).
    std::function<std::int32_t(WQELInputBox& box)> runInputBox;

    WImageButton* nameButton = nullptr;
    WImageButton* ageButton = nullptr;
    WImageButton* sexButton = nullptr;
    WImageButton* raceButton = nullptr;
    WPortrait* portrait = nullptr;
    WEntityDisplay* spriteView = nullptr;
    WImageButton* turnLeftButton = nullptr;
    WImageButton* turnRightButton = nullptr;
    WImageButton* previousPortraitButton = nullptr;
    WImageButton* nextPortraitButton = nullptr;
    std::array<WPullDownColorList*, 3> colourChoosers{};
    WQELCheckBox* toughGuyBox = nullptr;
    std::array<std::vector<String>, kPortraitLists> portraitLists;
    /// -1 while the shown portrait has not been found in its list.
    std::int32_t portraitIndex = -1;
    std::int32_t lastPortraitIndex = 0;

private:
    WImageButton* identityButton(std::int32_t x, const char* up, const char* down,
                                 void (CharacterIdentityPanel::*press)(Event*));
    WImageButton* arrowButton(const Point& at, bool left, void (CharacterIdentityPanel::*press)(Event*));
    /// Shows the entity in the description panel (review).
    void describeEntity();
    /// Steps the portrait index through the pending race's list and records the name.
    void stepPortrait(std::int32_t step);
    std::int32_t runBox(WQELInputBox& box);
    void redrawSprite();

    WCharacter& window_;
    /// A name the last box refused: the next box offers it again to be mended.
    String refusedName_;
};
