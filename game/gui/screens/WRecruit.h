#pragma once
// The base of the two squad-building screens: the candidate list with its
// portraits, the candidate on show, the hire and dismiss arrows, the squad's
// portrait strip and the sort order. The screens above it supply the squad.
// The World is paused while a recruit screen exists.

#include <cstdint>
#include <vector>

#include "engine/gui/WListBox.h"
#include "engine/gui/WWindow.h"
#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"
#include "game/net/Client.h"
#include "game/world/WorldPauseHolder.h"

class ButtonPressEvent;
class Entity;
class WImageButton;
class WPortrait;
class WPortraitWindow;
class WQELButton;
class WQELText;
class WTextList;
class WindowEvent;

/// One row of the candidate list: a 75 by 100 portrait of the candidate.
class WRecruitItem : public WListItem {
public:
    WRecruitItem(EntityHandle candidate, bool pointsMode, const EventCallback& onSelect,
                 const EventCallback& onActivate);
    ~WRecruitItem() override;

    void tick() override;
    /// The right button selects the row and activates it.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// A double click on the portrait activates the row.
    void onPortraitDouble(WindowEvent* event);

    WPortrait* portrait = nullptr;
};

class WRecruit : public WWindow, public ClientWindow {
public:
    static constexpr std::int32_t kDefaultMaxMembers = 6;

    /// The screen fills an 800 by 600 parent; slots of the strip from
    /// stripLimit on show as closed.
    WRecruit(WWindow* parent, Client& client, bool pointsMode, const String& backgroundImage, std::int32_t stripLimit);
    ~WRecruit() override;

    void tick() override;
    /// Gives back the World's pause as the screen closes.
    void onClose() override;

    // ---- What the screens above supply --------------------------------------
    virtual void onCandidateSelected(EntityHandle candidate);
    virtual void showCandidate(EntityHandle candidate);
    virtual std::int32_t memberCount() { return 0; }
    /// The squad member in the slot; the null handle for none.
    virtual EntityHandle memberAt(std::int32_t slot) {
        (void)slot;
        return EntityHandle();
    }
    virtual std::int32_t slotCount() { return 0; }
    /// Puts the selected candidate into the squad.
    virtual void hire(std::int32_t slot) { (void)slot; }
    virtual void dismiss(std::int32_t slot) { (void)slot; }
    virtual std::int32_t maxMembers() { return kDefaultMaxMembers; }
    virtual void finish() {}
    /// Slot 0 (the leader) cannot be dismissed.
    virtual bool isLeaderFixed() { return false; }

    // ---- The strip's and the buttons' entry points ----------------------------
    /// A member's slot shows it; an empty slot hires into the first free one.
    virtual void selectCandidate(std::int32_t slot);
    /// Re-sorts the candidates and rebuilds the list; called whenever the set changes.
    void sortCandidates();
    void hireSelected();
    void dismissShown();
    void onListSelect(WindowEvent* event = nullptr);
    void onItemActivated(WindowEvent* event = nullptr);
    void onDoneButton(ButtonPressEvent* event);
    void onHireButton(ButtonPressEvent* event);
    void onDismissButton(ButtonPressEvent* event);
    void onViewCharacter(ButtonPressEvent* event = nullptr);

    /// The candidate of the list's selected row; null without one.
    EntityHandle selectedCandidate() const;
    /// The row index showing the entity; -1 when none does.
    std::int32_t rowOf(EntityHandle candidate) const;

    WListBox* list = nullptr;
    /// The candidates offered, in display order.
    std::vector<EntityHandle> candidates;
    /// The candidate on show; it carries the selected mark.
    EntityHandle shownCandidate;
    WQELText* nameText = nullptr;
    WTextList* descriptionList = nullptr;
    WImageButton* hireButton = nullptr;
    WImageButton* dismissButton = nullptr;
    WQELButton* doneButton = nullptr;
    WQELButton* viewButton = nullptr;
    WPortrait* portrait = nullptr;
    WPortraitWindow* portraitStrip = nullptr;
    /// A multiplayer points game: portraits show points and candidates sort by cost.
    bool pointsMode = false;

protected:
    void rebuildList();
    /// Sets or clears the selected mark, stamped for the next tick's redraw.
    static void markSelected(Entity& entity, bool on);

private:
    void releasePause();

    WorldPauseHolder worldPause_;
};
