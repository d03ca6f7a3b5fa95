#pragma once
// The mission's triggers, embedded in the World: tested every tick and when a
// skill is used, a line is spoken or a squad tab is right-clicked; their
// actions run in order with blocking. The manager also adds the trigger that
// follows the main character's death and opens the exit grids once every
// trigger has finished.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"
#include "game/world/WorldTriggerHooks.h"
#include "script/Trigger.h"

class BIStream;
class BOStream;

/// The text key shown when the main character dies ("failure01".."failure04",
/// or the one a Set Death Text action chose).
extern String deathText;

/// Puts the trigger actions' program-wide values back as at start-up: the
/// death text, the pop-up and movie flags, the movie queue and the campaign
/// loop check (tests and a new program run).
void resetTriggerActionState();

class TriggerManager {
public:
    /// The most triggers a stored list may claim.
    static constexpr std::uint32_t kMaxTriggers = kMaxStoredTriggers;
    static constexpr const char* kDeathTriggerName = "__obj_dude_dead__";

    TriggerManager() = default;
    ~TriggerManager();
    TriggerManager(const TriggerManager&) = delete;
    TriggerManager& operator=(const TriggerManager&) = delete;

    /// The per-tick pass (the World calls it after updating the entities).
    void update();
    /// Runs the "before_first_tick" triggers once, before the first tick; a
    /// resumed saved game leaves them to its ticks.
    void beforeFirstTick(bool resuming = false);
    void fireSkillUseEvent(EntityHandle user, EntityHandle target, const String& skill);
    void fireSpeechEvent(const String& event);
    void fireRightClickOnTabEvent(EntityHandle member);
    /// The event pass of the triggers waiting for that event bit.
    void fireEvent(std::int32_t bit);
    /// Deletes every trigger; a pass under way stops at once.
    void clear();
    /// Every trigger waits again (the next round of a multiplayer map).
    void resetAll();

    /// Appends, taking ownership.
    void add(Trigger* trigger);
    /// Unlinks without deleting; the caller owns it afterwards.
    void remove(Trigger* trigger);
    std::vector<Trigger*> getTriggers() const;
    void reverseTriggers(std::int32_t a, std::int32_t b);
    bool hasMapRestartAction() const;

    /// "<TriggerManager>" of any version: replaces the list (the triggers it
    /// held are deleted) by the stored one. A count the bytes left cannot
    /// hold reads nothing and fails.
    bool read(BIStream& in);
    bool write(BOStream& out);

    /// The single-player main character; null when there is none or it is gone.
    static Entity* mainActor();

    /// Set when the list was cleared or reset during a pass: every running
    /// pass stops. Outside a pass it stays clear.
    bool aborted = false;
    /// A text pop-up was open when the outermost pass began. Only such a
    /// pop-up holds the pass: one opened by an action of the pass opens in the
    /// live game alone, and its replay must run the same actions in that tick.
    bool popupOpenAtPassStart = false;
    /// An action of the running pass put a note or a film before the player.
    /// An action that ends the mission or moves on waits for the next pass,
    /// which the live game holds until the player is done with it; a replay,
    /// which holds nothing, ends at the same tick.
    bool shownToPlayerInPass = false;
    EntityHandle skillUser;
    EntityHandle skillTarget;
    String skillName;
    String speechEvent;
    EntityHandle rightClickedEntity;

    /// Per-tick passes and resets since the World was made (tests and the live view).
    std::int32_t updateCount() const { return updateCount_; }
    std::int32_t rearmCount() const { return rearmCount_; }
    /// The latest speech events fired since the last clear (at most
    /// kFiredSpeechEventsKept), oldest first.
    const std::vector<String>& firedSpeechEvents() const { return firedSpeechEvents_; }
    static constexpr std::size_t kFiredSpeechEventsKept = 64;

private:
    /// Deletes the trigger at the index.
    void erase(std::size_t index);
    /// The list ran empty: open the exit grids and start the window's exit
    /// check; false (the pass ends) without a game window.
    bool onListEmpty();
    void addDeathTriggerIfDead();
    /// Runs one trigger's step of a pass (tick, event or before-first-tick)
    /// unless a pass further out is evaluating it; the trigger's index
    /// afterwards (nested passes may have moved it), or npos when it is no
    /// longer listed; keep is its answer.
    std::size_t runTrigger(std::size_t index, bool (Trigger::*step)(), bool& keep);
    /// The pass's end: the abort flag means nothing outside a pass.
    void endPass();

    std::vector<std::unique_ptr<Trigger>> triggers_;
    std::int32_t updateCount_ = 0;
    std::int32_t rearmCount_ = 0;
    std::vector<String> firedSpeechEvents_;
    /// The triggers being evaluated by the passes under way, outermost first.
    std::vector<const Trigger*> evaluating_;
    std::int32_t passDepth_ = 0;
};
