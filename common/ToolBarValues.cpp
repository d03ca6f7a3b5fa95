/*
 * Builds the one-line texts of the property values. Modifiers pick a word by operation and share
 * one helper for their bounds, ranges use a fixed pattern, and quantities add their second name
 * only when the first word takes one.
 */
#include "common/ToolBarValues.h"

#include <cstdio>

namespace {

/// "<word> <low>" when the bounds agree, else "<word> <low>-<high>" in stored order.
String boundsText(const char* word, std::int16_t low, std::int16_t high) {
    char text[64];
    if (low == high) {
        std::snprintf(text, sizeof text, "%s %d", word, static_cast<int>(low));
    } else {
        std::snprintf(text, sizeof text, "%s %d-%d", word, static_cast<int>(low), static_cast<int>(high));
    }
    return String(text);
}

}  // namespace

String StatModifier::toString() const {
    switch (operation) {
        case Set:
            return boundsText("Set to", low, high);
        case Add:
            return boundsText("Add", low, high);
        case Subtract:
            return boundsText("Subtract", low, high);
        default:
            return String();
    }
}

String RandomRange::toString() const {
    char text[48];
    // Equal bounds are not collapsed here: 2 and 2 give "Num 2 >= =< 2".
    std::snprintf(text, sizeof text, "Num %d >= =< %d", static_cast<int>(low), static_cast<int>(high));
    return String(text);
}

bool QuantityType::namesSomething(const String& word) {
    for (const char* named : {"Attribute", "Trait", "OptionalTrait", "Stat", "DerivedStat", "Skill", "Perk",
                              "ItemsTagged", "ItemsTaggedEquipped"}) {
        if (word == named) return true;
    }
    return false;
}

String QuantityType::toString() const {
    // For a word outside the list, such as "Alive", the second name is left out even when it is
    // set.
    if (!namesSomething(quantity)) return quantity;
    String text = quantity + " " + second;
    // "Stat" with "hitPoints" becomes "Stat hitPoints%".
    if (second == "hitPoints") text += '%';
    return text;
}
