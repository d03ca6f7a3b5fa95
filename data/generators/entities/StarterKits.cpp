// The starter characters' kits, made from the starter item templates.
#include "StarterKits.h"

#include <vector>

#include "StarterTemplates.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Weapon.h"

namespace starterkits {
namespace {

using readymade::Kit;
namespace kit = startertemplates;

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

}  // namespace

bool equip(Actor& actor, Kit which) {
    const KitContents made = makeKit(which);
    if (which == Kit::None) return true;
    if (made.inHand == nullptr || actor.equipItem(made.inHand->getHandle(), 0, 0).code != 0) return false;
    for (Entity* item : made.carried) {
        if (item == nullptr || actor.addToInventory(item->getHandle(), item->getCount(), 0).code != 0) return false;
    }
    return true;
}

}  // namespace starterkits
