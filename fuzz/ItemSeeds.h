#pragma once
// Items with something in every part of their stored forms, for the seed
// generators of the entity fuzz targets: a stack with requirements and an
// effect, armour, a key, a capture object carried by an actor, whose
// carried item lies in the actor's inventory, a weapon with two modes and
// rounds in its magazine, a stack of rounds, an armed timer mine the actor
// laid and a trap trigger, a dose with every stage filled, the three skill
// kits, a book, a data disk and a switched-on Geiger counter; scenery: a
// breakable generator, two doors, a keyed switch, a science switch, a
// damaged power node and a rotating door; a projectile in flight and a
// looping effect; a way point, a spawn point, a ringing alarm, a radiation
// zone and the sneak watcher of the carrier; a flickering attached light and
// a switched-on death trap; an overlay attached to the carrier, plain and
// switched-off scenery, a switched-off breakable machine, a pending effect
// spawner, a drifting scenery spawner and one of its movers; a vehicle turret
// part-way through a turn with a shot ready.

#include <vector>

#include "game/entity/SpawnPoint.h"
#include "game/entity/WayPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Armour.h"
#include "game/entity/collectable/CaptureItem.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/collectable/ReadableItem.h"
#include "game/entity/collectable/SkillKit.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/unusable/Breakable.h"
#include "game/entity/unusable/Radiation.h"
#include "game/entity/unusable/Sneak.h"
#include "game/entity/unusable/Deathtrap.h"
#include "game/entity/unusable/EffectSpawn.h"
#include "game/entity/unusable/Light.h"
#include "game/entity/unusable/Overlay.h"
#include "game/entity/unusable/Scenary.h"
#include "game/entity/unusable/ScenaryDrift.h"
#include "game/entity/unusable/StateBreakable.h"
#include "game/entity/unusable/Unusable.h"
#include "game/entity/usable/Alarm.h"
#include "game/entity/unusable/CombatFX.h"
#include "game/entity/unusable/Physics.h"
#include "game/entity/usable/Door.h"
#include "game/entity/usable/PowerNode.h"
#include "game/entity/usable/Switch.h"
#include "game/entity/usable/Container.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/entity/collectable/VehicleController.h"
#include "game/entity/collectable/VehicleWeapon.h"
#include "game/entity/usable/RotatingDoor.h"

namespace itemseeds {

/// The items made; the capture object's carrier is the given actor.
inline std::vector<Entity*> makeSeedItems(Actor& carrier) {
    std::vector<Entity*> items;
    Collectable* stack = Collectable::createRegistered();
    Armour* armour = Armour::createRegistered();
    Keys* key = Keys::createRegistered();
    CaptureItem* flag = CaptureItem::createRegistered();
    if (stack == nullptr || armour == nullptr || key == nullptr || flag == nullptr) return items;
    stack->displayName = "mis23_Locket";
    stack->count = 5;
    stack->nlCount = 2;
    stack->weight = 0.5f;
    stack->valueBase = 12;
    stack->requirements.stats[Stats::Strength] = 4;
    stack->effect.skills[Skills::Repair] = 10;
    armour->itemType = "Leather";
    armour->effect.derived[Derived::ArmorClass] = 20;
    armour->effectApplied = true;
    armour->effectAdded = true;
    key->displayName = "gateKey";
    key->entPath = "entities/items/gateKey.ent";
    flag->captureTeam = 2;
    flag->spritePath = "sprites/fuzz/flag.spr";
    flag->setWorldPosition(Vector3(6.0f, 0.0f, 7.0f));
    flag->start();
    carrier.playerIndex = 1;
    carrier.status.hitPoints = 20;
    flag->getDefaultAction(carrier.getHandle(), 0);
    Weapon* rifle = Weapon::createRegistered();
    Ammo* rounds = Ammo::createRegistered();
    Ammo* loaded = Ammo::createRegistered();
    if (rifle == nullptr || rounds == nullptr || loaded == nullptr) return items;
    rifle->ammoType = Ammo::ammoTypes()[Ammo::kDefaultType];
    rifle->magazineCapacity = 20;
    rifle->minimumDamage = 8;
    rifle->maximumDamage = 14;
    rifle->soundType = "rifle";
    rifle->modifiers.skills[Skills::Repair] = 3;
    rifle->modes[0].enabled = 1;
    rifle->modes[0].displayName = "Single";
    rifle->modes[0].ammoUsage = 1;
    rifle->modes[0].canCallShot = 1;
    rifle->modes[0].impactSoundFx = "bullet";
    rifle->modes[0].lightFx = "SingleBulletSmall";
    rifle->modes[1].enabled = 1;
    rifle->modes[1].displayName = "Burst";
    rifle->modes[1].ammoUsage = 5;
    rifle->modes[1].spread = "Burst";
    rifle->currentMode = 1;
    loaded->count = 12;
    loaded->ammoVariant = "Armor Piercing";
    rifle->loadedAmmo = loaded->getHandle();
    rounds->count = 30;
    rounds->baseDamageType = "fire";
    rounds->specialDamageType = "poison";
    rounds->impactFx = "sprites/fuzz/impact.spr";
    items = {stack, armour, key, flag, rifle, rounds};
    if (Entity* carried = flag->invObject.resolve(); carried->isCaptureItem()) items.push_back(carried);
    Trap* mine = Trap::createRegistered();
    TrapTrigger* trigger = TrapTrigger::createRegistered();
    if (mine == nullptr || trigger == nullptr) return items;
    mine->itemType = "Timer Mine";
    mine->owner = carrier.getHandle();
    mine->holder = carrier.getHandle();
    mine->activated = true;
    mine->trapHidden = true;
    mine->detonationTime = 12500;
    mine->frequency = 7.5f;
    mine->reusable = true;
    mine->skillRoll = 12;
    mine->difficulty = 5;
    mine->damageRadius = 2.5f;
    mine->criticalChance = 7;
    mine->minDamage = 3;
    mine->maxDamage = 30;
    mine->impactFX = "sprites/fuzz/boom.spr";
    mine->baseDamageType = "fire";
    mine->specialDamageType = "stun";
    trigger->displayName = "detonator";
    items.push_back(mine);
    items.push_back(trigger);
    // Scenery travels through the same readers: a generator that blasts.
    if (Breakable* generator = Breakable::createRegistered()) {
        generator->itemType = "Generator";
        generator->attributes.derived[Derived::findIndex(String("maxHitPoints"))] = 120;
        generator->status.hitPoints = 30;
        generator->damageRadius = 3.0f;
        generator->minDamage = 10;
        generator->maxDamage = 20;
        generator->baseDamageType = "explode";
        generator->ammoVariant = "Armor Piercing";
        generator->etherealOnDeath = false;
        generator->isMetal = true;
        items.push_back(generator);
    }
    if (Consumable* dose = Consumable::createRegistered()) {
        dose->effectedAttribute = "poisonPoints";
        dose->minimum = 2;
        dose->maximum = 8;
        dose->category = "food";
        dose->overdosePoints = 5;
        dose->chanceOfAddiction = 20;
        dose->addicted = true;
        dose->state = 1;
        dose->nextGameThink = 90000;
        for (int i = 0; i < Consumable::kStageCount; ++i) {
            Consumable::Stage& stage = dose->stages[static_cast<std::size_t>(i)];
            stage.duration = 5 + i;
            stage.durationUnit = i == 3 ? "Hours" : "Minutes";
            stage.multiplier = 0.5f * static_cast<float>(i + 1);
            stage.modifiers.stats[Stats::Agility] = i + 1;
            stage.modifiers.chems[3] = 1;
            stage.statusChange.hitPoints = 4;
            stage.statusChange.radPoints = -3;
        }
        dose->stages[2].enabled = false;
        items.push_back(dose);
    }
    if (Lockpick* pick = Lockpick::createRegistered()) {
        pick->electronic = true;
        items.push_back(pick);
    }
    if (RepairObject* part = RepairObject::createRegistered()) {
        part->difficulty = 15;
        items.push_back(part);
    }
    if (SkillConsumable* kit = SkillConsumable::createRegistered()) {
        kit->itemType = "firstAid";
        kit->numberOfUses = 3;
        kit->remainingUses = 2;
        items.push_back(kit);
    }
    if (Book* book = Book::createRegistered()) {
        book->skill = "science";
        items.push_back(book);
    }
    if (Datashard* disk = Datashard::createRegistered()) {
        disk->textLabel = "starter_disk";
        items.push_back(disk);
    }
    if (Geiger* counter = Geiger::createRegistered()) {
        counter->switchedOn = true;
        items.push_back(counter);
    }
    // Doors: a locked sensor door that closes by itself, and a broken trap door.
    if (Door* gate = Door::createRegistered()) {
        gate->setTagName(String("gate"));
        gate->setLocked(true);
        gate->chanceToUnlock = 35;
        gate->autoClose = true;
        gate->timeOpen = 4;
        gate->sensorOpen = true;
        gate->sensorRange = 5.5f;
        gate->openOutwards = true;
        gate->soundType = String("powerDoor");
        gate->isReuseable = false;
        gate->start();
        items.push_back(gate);
    }
    if (Door* hatch = Door::createRegistered()) {
        hatch->trapDoor = true;
        hatch->laserDoor = true;
        hatch->canBreak = true;
        hatch->open = true;
        hatch->soundType = Door::soundSets().back();
        hatch->start();
        items.push_back(hatch);
    }
    // Machines: a keyed brain-extractor lever, a science terminal switched
    // off, and a power node part way through its repair.
    if (Switch* lever = Switch::createRegistered()) {
        lever->setTagName(String("gate"));
        lever->on = true;
        lever->keyTagName = String("gateKey");
        lever->brainExtractor = true;
        lever->setSoundType(String("switchLever"));
        lever->isReuseable = false;
        items.push_back(lever);
    }
    if (ScienceSwitch* terminal = ScienceSwitch::createRegistered()) {
        terminal->setTagName(String("gate"));
        terminal->on = false;
        terminal->scienceDifficulty = 45;
        terminal->setSoundType(String(Switch::kTerminalAccess));
        items.push_back(terminal);
    }
    if (PowerNode* node = PowerNode::createRegistered()) {
        node->maxHitPoints = 120.0f;
        node->hitPoints = 35.5f;
        node->armourClass = 60;
        node->healRate = 2.5f;
        node->skillDifficulty = 95;
        node->lastHealTime = 123456789;
        node->setAction(String("Repair"));
        items.push_back(node);
    }
    if (RotatingDoor* leaf = RotatingDoor::createRegistered()) {
        leaf->openOutwards = true;
        leaf->open = true;
        leaf->laserDoor = true;
        leaf->setTagName(String("leaf"));
        leaf->animationRotation = 3;
        leaf->start();
        items.push_back(leaf);
    }
    // Things in flight: a colliding projectile under way, owned by the carrier, and a looping effect.
    if (Unusable* shot = Unusable::createRegistered()) {
        shot->setTargetHandle(carrier.getHandle());
        shot->startProjectile(Transform(Vector3(2.0f, 1.0f, 2.0f)), String("sprites/none.spr"),
                              Vector3(9.0f, 1.0f, 5.0f), true, 1.5f, false);
        items.push_back(shot);
    }
    if (Unusable* smoke = Unusable::createRegistered()) {
        smoke->startEffect(Transform(Vector3(4.0f, 0.0f, 4.0f)), String("sprites/none.spr"), String("Smoke"), 0);
        items.push_back(smoke);
    }
    // A body in motion: a physics object carrying the carrier.
    if (Physics* fall = Physics::createRegistered()) {
        fall->setFlags(true, true, false, true, true, true);
        fall->setMotion(Vector3(1.0f, 2.0f, 0.5f), Vector3(0.0f, -1.0f, 0.0f), 0.0f, Vector3());
        fall->setAttached(carrier.getHandle());
        items.push_back(fall);
    }
    // A combat effect carrying a hit, as a pool that stays.
    if (CombatFX* pool = CombatFX::createRegistered()) {
        pool->type = CombatFX::kBloodPool;
        pool->aim = Vector3(3.0f, 0.0f, 3.0f);
        pool->lastFrame = 6;
        pool->numFlames = 2;
        pool->message.attacker = carrier.getHandle();
        pool->message.target = carrier.getHandle();
        pool->message.damage = 31;
        pool->message.bodyLocation = 3;
        pool->message.entries = {1, 2};
        items.push_back(pool);
    }
    // Containers: a locked safe holding a stack, and an open pile.
    if (Container* safe = Container::createRegistered()) {
        safe->setTagName(String("safeKey"));
        safe->setLocked(true);
        safe->chanceToUnlock = 40;
        safe->maximumWeight = 50;
        safe->soundType = String("Rustle_Tool");
        if (Entity* kept = Collectable::createRegistered()) {
            kept->setCount(3);
            safe->addToInventory(kept->getHandle(), 3, 1);
        }
        items.push_back(safe);
    }
    if (Container* pile = Container::createRegistered()) {
        pile->alwaysOpen = true;
        pile->open = true;
        pile->soundType = Container::soundSets().back();
        items.push_back(pile);
    }
    // Route points, an alarm, a radiation zone and a sneak watcher.
    if (WayPoint* point = WayPoint::createRegistered()) {
        point->setTagName(String("patrol"));
        point->waypointIndex = 2;
        point->nextWaypointList = String("0 3");
        point->pauseTime = 1.5f;
        point->action = String("Look Around");
        point->repeatAction = true;
        point->useDirection = true;
        items.push_back(point);
    }
    if (SpawnPoint* spawn = SpawnPoint::createRegistered()) {
        spawn->type = String("Specific Team");
        spawn->desiredTeam = 2;
        spawn->spawnCounter = 1;
        spawn->mainDudeOnly = true;
        items.push_back(spawn);
    }
    if (Alarm* siren = Alarm::createRegistered()) {
        siren->playerIndex = 1;
        siren->activated = true;
        siren->isReuseable = false;
        items.push_back(siren);
    }
    if (Radiation* zone = Radiation::createRegistered()) {
        zone->radius = 6.5f;
        zone->radiationLevel = 4.0f;
        zone->setWorldPosition(Vector3(8.0f, 0.0f, 8.0f));
        zone->start();
        items.push_back(zone);
    }
    if (Sneak* watcher = Sneak::createRegistered()) {
        watcher->setTargetHandle(carrier.getHandle());
        watcher->start();
        items.push_back(watcher);
    }
    // A flickering fog light shading to a second colour in a cone, attached
    // to the carrier, and a switched-on animated death trap.
    if (Light* lamp = Light::createRegistered()) {
        lamp->radius = 3.5f;
        lamp->rate = 120;
        lamp->intensityString = "mmazq";
        lamp->intensityPosition = 2;
        lamp->repeating = false;
        lamp->useColour2 = true;
        lamp->colour2 = ColorVector(0.2f, 0.1f, 0.9f);
        lamp->useArc = true;
        lamp->arc = 75;
        lamp->highBound = 1.5f;
        lamp->lowBound = 0.5f;
        lamp->useFog = true;
        lamp->fogAlpha = 0.4f;
        lamp->nightOnly = true;
        lamp->setLocalTransform(Transform(Vector3(0.0f, 1.0f, 0.0f)));
        lamp->setAttached(carrier.getHandle());
        items.push_back(lamp);
    }
    if (Deathtrap* crusher = Deathtrap::createRegistered()) {
        crusher->animated = true;
        crusher->damageType = "electrical";
        crusher->damage = 25;
        crusher->repeatInterval = 1.5f;
        crusher->itemType = "hydraulicPress";
        crusher->scriptState = true;
        crusher->nextActivateTime = 4500.0f;
        items.push_back(crusher);
    }
    if (Overlay* glow = Overlay::createRegistered()) {
        glow->current = 1;
        glow->setAttached(carrier.getHandle());
        items.push_back(glow);
    }
    if (Scenary* flag = Scenary::createRegistered()) items.push_back(flag);
    if (StateScenary* screen = StateScenary::createRegistered()) {
        screen->on = 0;
        items.push_back(screen);
    }
    if (StateBreakable* reactor = StateBreakable::createRegistered()) {
        reactor->on = 0;
        reactor->itemType = "Reactor";
        reactor->isMetal = true;
        reactor->setTagName(String("reactors"));
        items.push_back(reactor);
    }
    if (EffectSpawn* sparks = EffectSpawn::createRegistered()) {
        sparks->sprite = "sprites/fuzz/sparks.spr";
        sparks->sequenceToShow = "Burst";
        sparks->light = "entities/lights/lamp.ent";
        sparks->sound = "sound/game/Zap.wav";
        sparks->randomDelay = 3;
        sparks->on = 1;
        items.push_back(sparks);
    }
    if (ScenarySpawn* leaves = ScenarySpawn::createRegistered()) {
        leaves->sprite = "sprites/fuzz/leaf.spr";
        leaves->maximum = 0;
        leaves->speed = 1.25f;
        leaves->frequency = 7.5f;
        items.push_back(leaves);
        if (ScenaryMove* leaf = ScenaryMove::createRegistered()) {
            leaf->attached = leaves->getHandle();
            items.push_back(leaf);
        }
    }
    // Vehicles: a hummer with a route, a stored hit and a stack aboard, and its controls.
    if (Vehicle* hummer = Vehicle::createRegistered()) {
        hummer->itemType = String("Hummer");
        hummer->passengerSeats = 3;
        hummer->status.hitPoints = 30;
        hummer->currentAction = String("Broken");
        hummer->route = {Vector3(1.0f, 0.0f, 2.0f), Vector3(5.0f, 0.0f, 7.0f)};
        hummer->routeRunFlags = {1, 0};
        hummer->runTime = 1234;
        hummer->lastHit.damage = 12;
        hummer->lastHit.attacker = carrier.getHandle();
        hummer->exitPoint = Vector3(2.0f, 0.0f, 3.0f);
        if (Entity* fuel = Collectable::createRegistered()) {
            fuel->setCount(2);
            hummer->addToInventory(fuel->getHandle(), 2, 1);
        }
        items.push_back(hummer);
    }
    if (VehicleController* wheel = VehicleController::createRegistered()) {
        wheel->setCanBeRemoved(false);
        items.push_back(wheel);
    }
    // A turret part-way through a turn towards the carrier, with a shot prepared.
    if (VehicleWeapon* turret = VehicleWeapon::createRegistered()) {
        turret->modes[0].enabled = 1;
        turret->modes[0].ammoUsage = 3;
        turret->dest = Vector3(6.0f, 0.0f, 7.0f);
        turret->destReached = false;
        turret->target = carrier.getHandle();
        turret->targetLoc = 4;
        turret->vff = true;
        turret->message.attacker = carrier.getHandle();
        turret->message.bodyLocation = 4;
        turret->message.rounds = 3;
        items.push_back(turret);
    }
    return items;
}

}  // namespace itemseeds
