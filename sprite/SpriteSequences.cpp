/*
 * Converts a sequence's entries between comma-separated text and 16-bit numbers, and holds the
 * fixed tables of sequence names. entryList splits a text and passes each field through
 * decimalEntry, which accepts any input and clamps it to the 16-bit range; entryListText writes
 * the numbers back in the same form. The two tables are built at their first use and then shared
 * by reference.
 */
#include "sprite/SpriteSequences.h"

#include <algorithm>
#include <limits>

namespace spritesequences {

// Reads leading white space, one optional sign and then digits up to the first other character, so
// " -12x" gives -12. Text without digits at that place, such as "abc", an empty field or "--5",
// gives 0; there is no separate sign of an error.
std::int16_t decimalEntry(const String& text) {
    const char* c = text.c_str();
    // The end comes from the stored length, and each read is checked against it first.
    const char* end = c + text.length();
    while (c < end && (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\v' || *c == '\f')) ++c;
    bool negative = false;
    // The sign is consumed whether it is plus or minus; only a minus sets the flag.
    if (c < end && (*c == '-' || *c == '+')) negative = *c++ == '-';
    // 65536 lies outside the 16-bit range on both sides. Capping the sum there after each digit
    // keeps the next step at 655369 or less, so a text of any length cannot overflow 32 bits.
    constexpr std::int32_t kLimit = 1 << 16;
    std::int32_t value = 0;
    // Past the 16-bit range only the side matters, so the sum stops growing.
    for (; c < end && *c >= '0' && *c <= '9'; ++c) value = std::min(value * 10 + (*c - '0'), kLimit);
    if (negative) value = -value;
    // The sign is applied before the clamp, so the lower limit of -32768 can be reached exactly.
    // "-99999" is capped to 65536, negated and ends as -32768; "40000" ends as 32767.
    value = std::max<std::int32_t>(value, std::numeric_limits<std::int16_t>::min());
    value = std::min<std::int32_t>(value, std::numeric_limits<std::int16_t>::max());
    return static_cast<std::int16_t>(value);
}

// Gives one entry for each field that the split returns, in the same order: "3,-1,70000" becomes
// 3, -1 and 32767. A field that is not a number becomes 0 instead of being dropped, so the later
// entries keep their positions.
std::vector<std::int16_t> entryList(const String& text) {
    std::vector<String> fields;
    text.split(String(","), fields);
    std::vector<std::int16_t> entries;
    entries.reserve(fields.size());
    for (const String& field : fields) entries.push_back(decimalEntry(field));
    return entries;
}

// The reverse of entryList: 3, -1 and 7 become "3,-1,7", without spaces. An empty list gives an
// empty text.
String entryListText(const std::vector<std::int16_t>& entries) {
    String text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        String number;
        // The comma goes in front of every entry but the first, so none is left at the end.
        number.format(i == 0 ? "%d" : ",%d", static_cast<int>(entries[i]));
        text += number;
    }
    return text;
}

const std::array<const char*, kStandardNameCount>& standardSequenceNames() {
    // The array has a fixed size, so the list and kStandardNameCount must change together: an
    // extra name does not compile, but a missing one leaves a null pointer at the end without any
    // error. "default" stands first, followed by the Crouch, Death, Prone and Stand groups.
    static const std::array<const char*, kStandardNameCount> names = {
        "default",
        "Crouch",
        "CrouchAttackClubSwing",
        "CrouchAttackHeavyBurst",
        "CrouchAttackHeavySingle",
        "CrouchAttackKnifeSlash",
        "CrouchAttackMinigunBurst",
        "CrouchAttackPistolSingle",
        "CrouchAttackRifleBurst",
        "CrouchAttackRifleSingle",
        "CrouchAttackRocketSingle",
        "CrouchAttackRocketSingleOverlay",
        "CrouchAttackSMGBurst",
        "CrouchAttackSMGSingle",
        "CrouchAttackSpearThrow",
        "CrouchAttackSpearThrust",
        "CrouchAttackThrow",
        "CrouchAttackUnarmedOne",
        "CrouchBreathe",
        "CrouchBreatheClub",
        "CrouchBreatheHeavy",
        "CrouchBreatheKnife",
        "CrouchBreatheMinigun",
        "CrouchBreathePistol",
        "CrouchBreatheRifle",
        "CrouchBreatheRocket",
        "CrouchBreatheSMG",
        "CrouchBreatheSpear",
        "CrouchClub",
        "CrouchDodgeOne",
        "CrouchDodgeTwo",
        "CrouchFallback",
        "CrouchFallenback",
        "CrouchFallenforward",
        "CrouchFallforward",
        "CrouchGetupback",
        "CrouchGetupforward",
        "CrouchHeavy",
        "CrouchKnife",
        "CrouchMagic",
        "CrouchMinigun",
        "CrouchPickup",
        "CrouchPistol",
        "CrouchProne",
        "CrouchRecoil",
        "CrouchRifle",
        "CrouchRocket",
        "CrouchSMG",
        "CrouchSpear",
        "CrouchStand",
        "CrouchWalk",
        "Death",
        "DeathBighole",
        "DeathCutinhalf",
        "DeathElectrify",
        "DeathElectrifyOverlay",
        "DeathExplode",
        "DeathFire",
        "DeathFireOverlay",
        "DeathMelt",
        "DeathMeltOverlay",
        "DeathRiddled",
        "Prone",
        "ProneAttackHeavyBurst",
        "ProneAttackHeavySingle",
        "ProneAttackPistolSingle",
        "ProneAttackRifleBurst",
        "ProneAttackRifleSingle",
        "ProneAttackRocketSingle",
        "ProneAttackRocketSingleOverlay",
        "ProneAttackSMGBurst",
        "ProneAttackSMGSingle",
        "ProneAttackThrow",
        "ProneBreathe",
        "ProneBreatheHeavy",
        "ProneBreathePistol",
        "ProneBreatheRifle",
        "ProneBreatheRocket",
        "ProneBreatheSMG",
        "ProneCrouch",
        "ProneDodgeOne",
        "ProneDodgeTwo",
        "ProneFallback",
        "ProneFallenback",
        "ProneFallenforward",
        "ProneFallforward",
        "ProneGetupback",
        "ProneGetupforward",
        "ProneHeavy",
        "ProneMagic",
        "PronePickup",
        "PronePistol",
        "ProneRecoil",
        "ProneRifle",
        "ProneRocket",
        "ProneSMG",
        "ProneWalk",
        "Stand",
        "StandAttackClubSwing",
        "StandAttackHeavyBurst",
        "StandAttackHeavySingle",
        "StandAttackKnifeSlash",
        "StandAttackMinigunBurst",
        "StandAttackPistolSingle",
        "StandAttackRifleBurst",
        "StandAttackRifleSingle",
        "StandAttackRocketSingle",
        "StandAttackRocketSingleOverlay",
        "StandAttackSMGBurst",
        "StandAttackSMGSingle",
        "StandAttackSpearThrow",
        "StandAttackSpearThrust",
        "StandAttackThrow",
        "StandAttackUnarmedOne",
        "StandAttackUnarmedTwo",
        "StandBreathe",
        "StandBreatheClub",
        "StandBreatheHeavy",
        "StandBreatheKnife",
        "StandBreatheMinigun",
        "StandBreathePistol",
        "StandBreatheRifle",
        "StandBreatheRocket",
        "StandBreatheSMG",
        "StandBreatheSpear",
        "StandClimb",
        "StandClimbdown",
        "StandClimbup",
        "StandClub",
        "StandCrouch",
        "StandDodgeOne",
        "StandDodgeTwo",
        "StandFallback",
        "StandFallenback",
        "StandFallenforward",
        "StandFallforward",
        "StandGetupback",
        "StandGetupforward",
        "StandHeavy",
        "StandKnife",
        "StandMagichigh",
        "StandMagiclow",
        "StandMinigun",
        "StandPickup",
        "StandPistol",
        "StandRecoil",
        "StandRifle",
        "StandRocket",
        "StandRun",
        "StandSMG",
        "StandSpear",
        "StandWalk",
        "StandWalkClub",
        "StandWalkHeavy",
        "StandWalkKnife",
        "StandWalkMinigun",
        "StandWalkPistol",
        "StandWalkRifle",
        "StandWalkRocket",
        "StandWalkSMG",
        "StandWalkSpear",
    };
    // The table is static, so the reference stays valid after the call.
    return names;
}

// Pairs each get-up sequence with a dodge sequence of the same posture: forward goes with "One"
// and back with "Two", for Stand, Crouch and Prone in turn. The names are spelled exactly as in
// standardSequenceNames(), so a name changed there has to change here as well.
const std::array<DodgeRow, 6>& dodgeRows() {
    static const std::array<DodgeRow, 6> rows = {{
        {"StandGetupforward", "StandDodgeOne"},
        {"StandGetupback", "StandDodgeTwo"},
        {"CrouchGetupforward", "CrouchDodgeOne"},
        {"CrouchGetupback", "CrouchDodgeTwo"},
        {"ProneGetupforward", "ProneDodgeOne"},
        {"ProneGetupback", "ProneDodgeTwo"},
    }};
    return rows;
}

}  // namespace spritesequences
