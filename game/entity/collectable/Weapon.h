#pragma once
// The item that attacks: six firing modes and the current one, a damage
// range, a magazine holding one ammunition entity (attached to the weapon),
// default damage types for weapons without ammunition, the projectile
// sprite, its sound set, the targeted-shot switch and a stored modifier set.

#include <array>
#include <cstdint>

#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/collectable/Collectable.h"

class Weapon : public Collectable {
public:
    class ClassTypeWeapon : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr int kModeSlots = 6;
    /// The ranged-damage, fire-damage and burst-cost perks.
    static constexpr int kRangedDamagePerk = 4;
    static constexpr int kFireDamagePerk = 62;
    static constexpr int kBurstCostPerk = 90;
    /// The optional trait under which a character cannot aim at body locations.
    static constexpr int kNoCalledShotsTrait = 7;

    static ClassTypeWeapon& classType();
    static Weapon* createUnregistered();
    /// Null when the World's table refuses it.
    static Weapon* createRegistered();

    Weapon();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;

    // ---- Item answers
    String getSoundMaterial() override { return soundType; }
    String getUseVerb() override { return getCurrentWeaponMode().displayName; }
    bool needsUseTarget() override { return true; }
    bool isWeapon() override { return true; }
    bool isUnarmedWeapon() override { return getCurrentWeaponMode().weaponSkill == "unarmed"; }
    bool isMeleeWeapon() override { return getCurrentWeaponMode().weaponSkill == "meleeWeapons"; }
    /// The current mode's skill, so weapons sort by skill.
    String getInventoryCategory() override { return getCurrentWeaponMode().weaponSkill; }
    /// Equipping loads rounds from the character's inventory and picks the best mode.
    void onEquipped(EntityHandle character, std::int32_t slot) override;
    /// Unequipping empties the magazine into the character's inventory.
    void onUnequipped(EntityHandle character) override;
    /// The weapon's own weight plus the loaded rounds'.
    float getWeight() override;
    /// Also the loaded rounds'.
    bool weighsByHeldFields() override;
    void collectAttached(EntityHandleList& list) override;
    /// Mode cycle (12) and targeted shot (29), only from the character holding the weapon.
    void executeCommand(const NetCommand& command) override;

    // ---- Modes
    std::int32_t getMinDamage(EntityHandle user) override { return damageFor(minimumDamage, user); }
    std::int32_t getMaxDamage(EntityHandle user) override { return damageFor(maximumDamage, user); }
    /// The index clamped to the usable modes (0 without any).
    void setMode(std::int32_t index) override;
    /// Enabled modes from slot 0 up to the first disabled one.
    std::int32_t getModeCount() override;
    /// The current mode; an index past the usable modes warns and falls back to mode 0.
    WeaponMode& getCurrentWeaponMode() override;
    void cycleMode(bool backwards) override;
    /// False only when targeting was asked for and the mode cannot call shots.
    bool setTargeted(bool on) override;
    bool isTargetedMode() override { return mode().canCallShot != 0; }
    bool isTargetedShot(EntityHandle user) override;
    bool consumeAmmo() override;
    bool canFire() override;
    bool dealsNormalDamage() override { return magazineCapacity != 0 || defaultBaseDamageType == "normal"; }
    /// What the weapon would deal going off: (radius x 0.5 + 1) x maximum damage.
    std::int32_t getAmmoValue() override;
    std::int32_t getActionCost(EntityHandle user) override;
    std::int32_t getAverageDamage() override;
    bool selectBestMode() override;
    bool selectCheapestMode() override;
    bool selectAffordableMode(std::int32_t points, EntityHandle user) override;

    // ---- Ammunition
    ActionResult loadAmmo(EntityHandle ammo, EntityHandle user) override;
    EntityHandle unloadAmmo(EntityHandle user, bool toInventory) override;
    EntityHandle findAmmo(const EntityHandleList& items) override;
    String getAmmoType() override { return ammoType; }
    String getWeaponPerk() override { return weaponPerk; }
    float getDamageRadius() override { return damageRadius; }
    String getImpactFX() override;
    String getImpactSound() override;
    String getProjectileSprite() override { return projectileSprite; }
    String getDamageBaseType() override;
    String getDamageSpecialType() override;
    String getAmmoVariant() override;
    std::int32_t getAmmoCount() override;
    /// A part split off a loaded stack starts empty: the rounds stay where they are.
    EntityHandle splitStack(std::int32_t wanted) override;
    std::int32_t getMagazineCapacity() override { return magazineCapacity; }
    bool destroysUser() override { return destroyUser; }
    float getRangeClassDistance() override;
    float getRange(EntityHandle user) override;
    float getMinimumRange() override { return mode().rangeClass == "OnlyLong" ? 15.0f : 0.0f; }

    /// The loaded ammunition entity; null when nothing is loaded (a stale handle is cleared).
    Entity* loadedEntity();

    // Fields, in declaration order.
    HeldField<EntityHandle> loadedAmmo;
    std::int32_t magazineCapacity = 0;
    String projectileSprite;
    String ammoType{"None"};
    String weaponPerk{"None"};
    String defaultBaseDamageType{"normal"};
    String defaultSpecialDamageType{"normal"};
    String defaultAmmoVariant{"None"};
    Attributes modifiers;
    std::int32_t minimumDamage = 1;
    std::int32_t maximumDamage = 1;
    float damageRadius = 0.0f;
    std::array<WeaponMode, kModeSlots> modes{};
    std::int32_t currentMode = 0;
    bool targeted = false;
    String soundType{"None"};
    bool destroyUser = false;

private:
    /// The current slot for the per-mode queries: the index unchecked against
    /// the usable count, but never outside the six slots.
    WeaponMode& mode();
    std::int32_t damageFor(std::int32_t amount, EntityHandle user);
    bool freeAmmunition() const;
};
