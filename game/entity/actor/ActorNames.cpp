/*
 * Defines the words that actors hold as posture and action, along with words for weapon types,
 * death variants, appearance and sounds. Including the header here matters: a const object at
 * namespace scope is private to its file unless an extern declaration is seen first, so without it
 * users of these names would fail to link. A new word therefore needs both its extern line there
 * and its definition here. Text read from files is matched by its characters, so changing a
 * spelling breaks that match.
 */
#include "game/entity/actor/ActorNames.h"

namespace actornames {

// Postures
const String kStand("Stand");
const String kCrouch("Crouch");
const String kProne("Prone");
const String kDeath("Death");

// Moving
const String kWalk("Walk");
const String kRun("Run");
const String kClimb("Climb");
const String kClimbup("Climbup");
const String kClimbdown("Climbdown");

// Resting
const String kFidget("Fidget");
const String kArmed("Armed");
const String kUnarmed("Unarmed");
const String kBreathe("Breathe");

// Burrowing
const String kBurrowed("Burrowed");
// Actor::setBurrowed passes this to setAction for true and kBurrowOut for false.
const String kBurrowIn("BurrowIn");
const String kBurrowOut("BurrowOut");

// Manipulation
const String kMagic("Magic");
const String kMagichigh("Magichigh");
const String kMagiclow("Magiclow");
// Set by Actor::pickUp after the cost is paid; the item itself is taken later, in completePickUp.
const String kPickup("Pickup");

// Combat actions
const String kAttack("Attack");
const String kRecoil("Recoil");
const String kDodge("Dodge");
const String kDodgeOne("DodgeOne");
const String kDodgeTwo("DodgeTwo");

// Firing-mode animation names
const String kThrow("Throw");
const String kBurst("Burst");

// Knocked down
const String kFallback("Fallback");
const String kFallforward("Fallforward");
const String kFallenback("Fallenback");
const String kFallenforward("Fallenforward");
const String kGetupback("Getupback");
const String kGetupforward("Getupforward");

// Pop-up turrets
const String kArming("Arming");
const String kUnarming("Unarming");

// Death variants
const String kExplode("Explode");
const String kElectrify("Electrify");
const String kFire("Fire");
const String kMelt("Melt");
const String kCutinhalf("Cutinhalf");
const String kBighole("Bighole");
const String kRiddled("Riddled");

// Weapon item types
const String kHand2Hand("Hand2Hand");
const String kMelee("Melee");
const String kThrown("Thrown");

// Appearance and body words
const String kHuman("Human");
const String kHumanoid("Humanoid");
const String kDog("Dog");
const String kDummy("Dummy");
const String kUniqueOther("UniqueOther");
const String kQEL("QEL");

// Sound variants and armour materials
const String kNormal("Normal");
const String kHeavy("Heavy");
const String kLight("Light");
const String kHit("Hit");
const String kFlesh("Flesh");
const String kLeath("Leath");
const String kMetal("Metal");
const String kPow("Pow");

// Keys and defaults
const String kNone("None");
const String kNextPoisonThink("NextPoisonThink");
const String kKills("Kills");

}  // namespace actornames
