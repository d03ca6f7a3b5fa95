#pragma once
// The outcome of an action shown for a character: the reason texts of an
// ActionResult in the log and over the character, the experience it grants,
// and the lines that list changes of a character's primary stats.

#include <vector>

#include "game/core/attribs/Attributes.h"
#include "game/entity/combat/Messages.h"

class ReasonMessage : public Messages {
public:
    /// The key of the lowest listed failure flag of a code; empty when none.
    static String keyOfCode(std::int32_t code);

    ReasonMessage(EntityHandle focus, const ReasonInfo* info) : focus(focus), info(info) {}
    void print(std::vector<String>& lines) override;
    /// Replaces the tokens of a reason text.
    String formatReasonText(const String& text) const;

    EntityHandle focus;
    /// Owned by the caller, alive while the message is posted.
    const ReasonInfo* info;
};

/// Reports a done record with the reason key for the entity.
void reportReasonKey(EntityHandle entity, const String& key);
/// Posts the lines of changes of the character's stats (raised and lowered).
void reportStatChanges(EntityHandle character, const Stats& changes);
