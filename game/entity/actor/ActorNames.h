#pragma once
// The words the actor stores as its posture and action and compares them
// with. Storing the constant itself shares its text, so the many tests per
// think answer at once; a text read from a file compares by its characters.

#include "engine/string/String.h"

namespace actornames {

// Postures
extern const String kStand;
extern const String kCrouch;
extern const String kProne;
extern const String kDeath;

// Moving
extern const String kWalk;
extern const String kRun;
extern const String kClimb;
extern const String kClimbup;
extern const String kClimbdown;

// Resting
extern const String kFidget;
extern const String kArmed;
extern const String kUnarmed;
extern const String kBreathe;

// Burrowing
extern const String kBurrowed;
extern const String kBurrowIn;
extern const String kBurrowOut;

// Manipulation
extern const String kMagic;
extern const String kMagichigh;
extern const String kMagiclow;
extern const String kPickup;

// Combat actions
extern const String kAttack;
extern const String kRecoil;
extern const String kDodge;
extern const String kDodgeOne;
extern const String kDodgeTwo;

// Firing-mode animation names
extern const String kThrow;
extern const String kBurst;

// Knocked down
extern const String kFallback;
extern const String kFallforward;
extern const String kFallenback;
extern const String kFallenforward;
extern const String kGetupback;
extern const String kGetupforward;

// Pop-up turrets
extern const String kArming;
extern const String kUnarming;

// Death variants
extern const String kExplode;
extern const String kElectrify;
extern const String kFire;
extern const String kMelt;
extern const String kCutinhalf;
extern const String kBighole;
extern const String kRiddled;

// Weapon item types
extern const String kHand2Hand;
extern const String kMelee;
extern const String kThrown;

// Appearance and body words
extern const String kHuman;
extern const String kHumanoid;
extern const String kDog;
extern const String kDummy;
extern const String kUniqueOther;
extern const String kQEL;

// Sound variants and armour materials
extern const String kNormal;
extern const String kHeavy;
extern const String kLight;
extern const String kHit;
extern const String kFlesh;
extern const String kLeath;
extern const String kMetal;
extern const String kPow;

// Keys and defaults
extern const String kNone;
extern const String kNextPoisonThink;
extern const String kKills;

}  // namespace actornames
