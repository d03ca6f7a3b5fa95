#pragma once
// The actions on things in the world: pass a tagged item between a character
// of the mission and the player's squad, lock and unlock doors, jam the
// minimap or mark units on it, kill everything inside or outside a zone and
// end a brain extraction. Each works at its start and finishes at its first poll.

#include "engine/image/Color.h"
#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class ActionGiveItemToNPC : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Give Item to NPC"); }
    TriggerProperty* clone() override { return new ActionGiveItemToNPC(); }
    /// The squad member of player 1 holding the one tagged item gives it to
    /// the first tagged unit.
    void start() override;

    String unit;
    String item;
};

class ActionGiveItemToHuman : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Give Item from NPC to Human"); }
    TriggerProperty* clone() override { return new ActionGiveItemToHuman(); }
    /// The first tagged unit holding the item gives it to the living member
    /// of player 1's squad nearest to it, however far away.
    void start() override;

    String unit;
    String item;
};

class ActionLockDoor : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Lock/Unlock Door"); }
    TriggerProperty* clone() override { return new ActionLockDoor(); }
    /// Only doors the level made lockable lock; other entities ignore it.
    void start() override;

    String door;
    bool lock = true;
};

class ActionJamMinimap : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Jam/Unjam Minimap"); }
    TriggerProperty* clone() override { return new ActionJamMinimap(); }
    /// Nothing without the in-game window.
    void start() override;

    bool jam = true;
};

class ActionPingMinimap : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Ping Minimap"); }
    TriggerProperty* clone() override { return new ActionPingMinimap(); }
    /// A blip at the map cell of every tagged unit; nothing without the in-game window.
    void start() override;

    String unit;
    ColorVector colour{1.0f, 1.0f, 1.0f};
};

class ActionZoneOfDeath : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Zone of death"); }
    TriggerProperty* clone() override { return new ActionZoneOfDeath(); }
    void start() override;

    String location{"Anywhere"};
    /// Kill what lies outside the zone instead of inside.
    bool outside = false;
    /// Empty for a normal death; the editor shows that as "Normal".
    String deathType;
};

class ActionBrainExtraction : public TriggerAction {
public:
    String getDescription() override { return String("Brain Extraction"); }
    String getName() override { return String("Brain Extraction"); }
    TriggerProperty* clone() override { return new ActionBrainExtraction(); }
    /// The subject a brain extractor named dies exploding; nothing before one was used.
    void start() override;
};
