// Writes the starter data's ready-made multiplayer characters: one character
// file (".chr") beside the template path of every built-in multiplayer
// character (entities/mplayer), with its sheet and kit, so local and network
// games have squads of many prices to offer and spawn. With --check, compares
// the files already there with what it would write.
//
//   make_starter_characters <data folder>          writes the files
//   make_starter_characters --check <data folder>  exit 0 when they are current
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EntityGenerator.h"
#include "ReadyMadeCharacters.h"
#include "StarterTemplates.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Weapon.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace {

using readymade::Kit;
namespace kit = startertemplates;

// Written with the fighters' sprite; a game gives each the body its race,
// sex and armour choose where the starter data has one.
const String kReadyMadeSprite("sprites/skirmisher.spr");
// A nature the starter AI table lists: a brain whose nature it lacks builds
// no demeanours and says so every time it tries.
const String kReadyMadeNature("Aggressive");

/// An item of a starter template, so many of it; null when it cannot be made.
Entity* itemFrom(const char* path, std::int32_t count = 1) {
    Entity* item = liveEntity(createEntityFromFile(String(path), 0));
    if (item != nullptr && count > 1) item->setCount(count);
    return item;
}

/// A gun of a starter template, its magazine full of the rounds template's ammunition.
Entity* loadedGun(const char* gunPath, const char* roundsPath) {
    auto* gun = dynamic_cast<Weapon*>(itemFrom(gunPath));
    if (gun == nullptr) return nullptr;
    auto* loaded = dynamic_cast<Ammo*>(itemFrom(roundsPath));
    if (loaded == nullptr) return nullptr;
    loaded->count = gun->magazineCapacity;
    gun->loadedAmmo = loaded->getHandle();
    return gun;
}

struct KitContents {
    Entity* inHand = nullptr;
    std::vector<Entity*> carried;
};

/// Full magazines carried beside the loaded one: a game between squads is
/// fought at range for minutes, and a fighter whose gun runs dry early
/// leaves the game to its time limit.
constexpr std::int32_t kSpareMagazines = 6;

/// A loaded gun in hand and so many magazines of its rounds in the pack.
void armWith(KitContents& made, const char* gunPath, const char* roundsPath, std::int32_t spareMagazines) {
    made.inHand = loadedGun(gunPath, roundsPath);
    auto* gun = dynamic_cast<Weapon*>(made.inHand);
    made.carried.push_back(gun != nullptr ? itemFrom(roundsPath, gun->magazineCapacity * spareMagazines) : nullptr);
}

KitContents makeKit(Kit which) {
    KitContents made;
    switch (which) {
        case Kit::None:
            break;
        case Kit::Pistol:
            armWith(made, kit::kPistol, kit::kPistolRounds, kSpareMagazines);
            break;
        case Kit::Rifle:
            armWith(made, kit::kRifle, kit::kRifleRounds, kSpareMagazines);
            made.carried.push_back(itemFrom(kit::kVest));
            break;
        case Kit::Smg:
            armWith(made, "entities/items/weapons/smg.ent", "entities/items/ammo/rounds10mm.ent", kSpareMagazines);
            break;
        case Kit::Shotgun:
            // Two shells a load: the spares count in loads too.
            armWith(made, "entities/items/weapons/shotgun.ent", "entities/items/ammo/shells12ga.ent",
                    kSpareMagazines * 4);
            made.carried.push_back(itemFrom("entities/items/armour/boots.ent"));
            break;
        case Kit::Heavy:
            armWith(made, "entities/items/weapons/machineGun.ent", "entities/items/ammo/rounds762.ent",
                    kSpareMagazines);
            made.carried.push_back(itemFrom("entities/items/armour/metalArmour.ent"));
            made.carried.push_back(itemFrom("entities/items/armour/helmet.ent"));
            break;
        case Kit::Laser:
            armWith(made, "entities/items/weapons/laserPistol.ent", "entities/items/ammo/energyCell.ent",
                    kSpareMagazines);
            made.carried.push_back(itemFrom(kit::kVest));
            break;
        case Kit::Medic:
            armWith(made, kit::kPistol, kit::kPistolRounds, kSpareMagazines / 2);
            made.carried.push_back(itemFrom(kit::kMedicalKit, 2));
            made.carried.push_back(itemFrom("entities/items/kits/firstAidKit.ent"));
            break;
        case Kit::Blades:
            made.inHand = itemFrom("entities/items/weapons/knife.ent");
            made.carried = {itemFrom("entities/items/weapons/fragGrenade.ent", 2)};
            break;
    }
    return made;
}

/// Puts the kit in the character's hand and pack; false when a piece is missing or not taken.
bool equip(Actor& actor, Kit which) {
    const KitContents made = makeKit(which);
    if (which == Kit::None) return true;
    if (made.inHand == nullptr || actor.equipItem(made.inHand->getHandle(), 0, 0).code != 0) return false;
    for (Entity* item : made.carried) {
        if (item == nullptr || actor.addToInventory(item->getHandle(), item->getCount(), 0).code != 0) return false;
    }
    return true;
}

bool hasSheet(const readymade::Character& c) {
    for (std::int32_t stat : c.stats)
        if (stat != 0) return true;
    return false;
}

std::string characterBytes(World& world, const readymade::Character& c) {
    const CurrentWorld current(&world);
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return std::string();
    actor->entPath = String("entities/mplayer/") + c.name + ".ent";
    actor->displayName = c.displayName;
    actor->itemType = c.race;
    actor->sheet.base.traits[Traits::Sex] = c.sex;
    if (hasSheet(c)) {
        actor->sheet.base.traits[Traits::Experience] = c.experience;
        entitygenerator::fillCharacterSheet(*actor, c.stats, c.hitPoints);
    } else {
        actor->sheet.current = actor->sheet.base;
    }
    if (!actor->setSprite(kReadyMadeSprite)) return std::string();
    if (auto* brain = dynamic_cast<BaseAI*>(liveEntity(actor->attached))) brain->nature = kReadyMadeNature;
    if (!equip(*actor, c.kit)) {
        actor->remove();
        world.flushDeletedEntities();
        return std::string();
    }
    // A fresh entity's first think is spread at random; the file must not be.
    actor->nextEngineThink = 0.0f;
    return entitygenerator::writtenAndRemoved(world, *actor, writeCharacterFile);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<entitygenerator::GeneratedFile> files;
    for (const readymade::Character& c : readymade::kCharacters) {
        files.push_back({readymade::characterPath(c), [&c](World& world) { return characterBytes(world, c); }});
    }
    return entitygenerator::generateFiles(argc, argv, "make_starter_characters", files);
}
