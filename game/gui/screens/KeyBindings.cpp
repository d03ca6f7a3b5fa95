/*
 * Turns key codes into binding text and back, and picks the scroll keys out of a binding table.
 * bindingKeyString writes a key press with its modifiers in one fixed order. keyCodeFromName goes
 * the other way for bare key names, and findScrollKeys relies on it to turn each scroll binding's
 * key text into a code. The action name table is constant, and nothing here keeps changing state
 * between calls.
 */
#include "game/gui/screens/KeyBindings.h"

#include <algorithm>
#include <vector>

#include "engine/window/KeyState.h"

// Tries the codes upwards from 0 and stops at the first equal name, so a name shared by two codes
// yields the lower one. The whole text is compared: prefixes such as <ctrl> are not split off
// first.
std::uint8_t keyCodeFromName(const String& name) {
    // Codes without a name have the empty one; an empty name is no key.
    if (name.empty()) return 0;
    for (int code = 0; code < key::kNameCount; ++code)
        if (name == keyCodeName(static_cast<std::uint8_t>(code))) return static_cast<std::uint8_t>(code);
    // An unknown name gives the same 0 as an empty one, so callers cannot tell the two apart.
    return 0;
}

// Tests each modifier's bits separately, so one set bit of a mask is enough and unrelated bits are
// ignored. Control and shift held with a key named x give <ctrl><shift>x. Swapping two of the
// tests would change the text of every press that holds both modifiers.
String bindingKeyString(std::uint8_t key, std::uint16_t modifiers) {
    const char* name = keyCodeName(key);
    // Checked before a prefix is added, so a nameless key gives an empty string and not a lone
    // <shift>. The null test has to come first because name[0] reads through the pointer.
    if (name == nullptr || name[0] == '\0') return String();
    String text;
    if ((modifiers & keymod::kAlt) != 0) text += "<alt>";
    if ((modifiers & keymod::kControl) != 0) text += "<ctrl>";
    if ((modifiers & keymod::kShift) != 0) text += "<shift>";
    text += name;
    return text;
}

// Hands out a reference to a table that lives until the program ends, so callers may keep it.
// Inserting a name shifts the index of those after it: scrollUp is 0 and sneak is 4.
const std::array<const char*, 76>& keyActionNames() {
    // With the size written out, one name too many fails to compile, but one too few leaves a null
    // pointer at the end.
    static const std::array<const char*, 76> names = {"scrollUp",
                                                      "scrollDown",
                                                      "scrollRight",
                                                      "scrollLeft",
                                                      "sneak",
                                                      "lockpick",
                                                      "steal",
                                                      "traps",
                                                      "firstAid",
                                                      "doctor",
                                                      "science",
                                                      "repair",
                                                      "select1",
                                                      "select2",
                                                      "select3",
                                                      "select4",
                                                      "select5",
                                                      "select6",
                                                      "modSelect1",
                                                      "modSelect2",
                                                      "modSelect3",
                                                      "modSelect4",
                                                      "modSelect5",
                                                      "modSelect6",
                                                      "setGroup1",
                                                      "setGroup2",
                                                      "setGroup3",
                                                      "setGroup4",
                                                      "setGroup5",
                                                      "recallGroup1",
                                                      "recallGroup2",
                                                      "recallGroup3",
                                                      "recallGroup4",
                                                      "recallGroup5",
                                                      "selectAll",
                                                      "pause",
                                                      "characterEndTurn/stop",
                                                      "squadEndTurn",
                                                      "stand",
                                                      "crouch",
                                                      "prone",
                                                      "stop",
                                                      "save",
                                                      "quickSave",
                                                      "load",
                                                      "quickLoad",
                                                      "reload",
                                                      "toggleTargettedShot",
                                                      "cycleWeaponModes",
                                                      "swapHands",
                                                      "inventory",
                                                      "talvorn",
                                                      "character",
                                                      "kavdex",
                                                      "kavdexMap",
                                                      "options",
                                                      "menu",
                                                      "scores",
                                                      "help",
                                                      "quit",
                                                      "toggleFormation",
                                                      "printDate",
                                                      "cycleMembers",
                                                      "teamChat",
                                                      "shout/toggleTurnBased",
                                                      "whisper",
                                                      "sentryOff",
                                                      "sentryScout",
                                                      "sentryOn",
                                                      "rotateLeft",
                                                      "rotateRight",
                                                      "useHand1",
                                                      "useHand2",
                                                      "toggleMinimap",
                                                      "zoomInMinimap",
                                                      "zoomOutMinimap"};
    return names;
}

// Looks up the action of each key text and stores the key's code in the slot of the matching
// scroll action; a slot without a binding stays 0. If keys a and b both name scrollUp, a's code is
// stored first and b's then replaces it.
ScrollKeys findScrollKeys(const Dictionary& bindings) {
    // The index here is the index in ScrollKeys, so the order must stay up, down, left, right. The
    // action name table differs: there scrollRight comes before scrollLeft.
    static const char* const scrollActions[4] = {"scrollUp", "scrollDown", "scrollLeft", "scrollRight"};
    std::vector<String> keys;
    bindings.keys(keys);
    // Sorting makes the result independent of the order in which the table lists its keys, which
    // matters once an action has two keys.
    std::sort(keys.begin(), keys.end(), [](const String& a, const String& b) { return a < b; });
    ScrollKeys found{};
    int matches = 0;
    for (const String& keyText : keys) {
        // Counts matching bindings, not filled slots, so a second key for one action also uses up
        // one of the four.
        if (matches == 4) break;
        const String action = bindings.lookup(keyText);
        // The four names differ, so a binding fills at most one slot and the loop needs no break.
        for (std::size_t slot = 0; slot < 4; ++slot) {
            if (action != scrollActions[slot]) continue;
            // Key text that names no plain key stores 0, replaces a code already in the slot and
            // still counts as a match.
            found[slot] = keyCodeFromName(keyText);
            ++matches;
        }
    }
    return found;
}
