#pragma once
// The screen after a campaign was loaded for a new game: the campaign's
// premade characters page by page (picture, story, stats, derived values,
// tagged skills and optional traits); a new character is made, or the shown
// one changed, in the character window; Select gives the chosen one the
// starting kit, stores it as the campaign's first squad member and runs the
// campaign.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/map/EntityHandle.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class Entity;
class Image;
class WImageButton;
class WPicture;
class WQELButton;
class WQELText;
class WTextList;

class WCharacterSelection : public WWindow {
public:
    static constexpr std::int32_t kStatRows = 7;
    static constexpr std::int32_t kDerivedRows = 10;
    static constexpr std::int32_t kFirstTagRow = 5;
    static constexpr std::int32_t kTagRows = 3;
    static constexpr std::int32_t kFirstTraitRow = 8;
    static constexpr std::int32_t kTraitRows = 2;

    /// Builds the screen on the GUI root and fills it with the campaign's
    /// premade characters, made anew in a fresh World.
    explicit WCharacterSelection(WWindow* parent);
    ~WCharacterSelection() override;

    void draw(DrawContext& context) override;
    /// Opens the title menu in this screen's place.
    void tryClose(std::int32_t result) override;

    /// Shows the candidate at the index (the World's null entity without one).
    void refresh();
    void onNext(Event* event);
    void onPrevious(Event* event);
    /// A fresh character in the character window; done starts the campaign
    /// with it, cancel removes it from the World again.
    void onNewCharacter(Event* event);
    /// The shown candidate in the character window; done starts the
    /// campaign, cancel puts its names back.
    void onModify(Event* event);
    /// The single-player menu in this screen's place.
    void onBack(Event* event);
    /// Equips the current character, stores it in the campaign, clears the
    /// candidates and plays the campaign; the single-player menu follows.
    void startCampaign(Event* event);

    /// How the character window is run (its result, 4 done or 16 cancel);
    /// by default modally over this screen with the creation flags.
    std::function<std::int32_t(WCharacterSelection& screen, EntityHandle character)> runCharacterWindow;

    Ref<Image> picture;
    EntityHandle currentCharacter;
    std::vector<EntityHandle> candidates;
    std::int32_t index = 0;

    WTextList* storyList = nullptr;
    WPicture* characterPicture = nullptr;
    WQELText* nameText = nullptr;
    WQELText* titleText = nullptr;
    std::array<WQELText*, kStatRows> statValues{};
    std::array<WQELText*, kStatRows> statRates{};
    std::array<WQELText*, kDerivedRows> derivedLabels{};
    std::array<WQELText*, kDerivedRows> derivedValues{};
    WQELButton* selectButton = nullptr;
    WQELButton* newButton = nullptr;
    WQELButton* modifyButton = nullptr;
    WQELButton* backButton = nullptr;
    WImageButton* previousButton = nullptr;
    WImageButton* nextButton = nullptr;

private:
    void buildWidgets();
    void fillDerivedRows(Entity& character);
    /// Takes the candidates (and a character being made) out of the World:
    /// whichever way the screen is left, none is used again.
    void removeCandidates();
    WWindow* guiRoot();

    /// The new character while its creation window runs: a quit then leaves
    /// the screen under the window, and the title menu makes a fresh World.
    EntityHandle madeCharacter_;
};
