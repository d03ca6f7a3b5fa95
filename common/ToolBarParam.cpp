/*
 * Fills toolbar records for headers and choice rows, and copies and measures inventory lists.
 */
#include "common/ToolBarParam.h"

// Only these three fields change; values left from an earlier use of the record stay.
void ToolBarParam::setHeader(std::int32_t newType, const String& newLabel, const String& newSecondText) {
    type = newType;
    label = newLabel;
    secondText = newSecondText;
}

void ToolBarParam::setChoice(const String& newLabel, const String& newChoice, const std::vector<String>& newChoices,
                             std::int32_t newListHeight, const String& newSecondText) {
    type = PullDownList;
    label = newLabel;
    secondText = newSecondText;
    choice = newChoice;
    listHeight = newListHeight;
    choices.clear();
    for (const String& c : newChoices) choices.push_back(c);
}

void assignInventoryList(std::vector<InventoryListEntry>& target, const std::vector<InventoryListEntry>& source) {
    // Without this check, clearing the target would also empty the source when both are the same
    // list.
    if (&target == &source) return;
    target.clear();
    for (const InventoryListEntry& entry : source) target.push_back(entry);
}

std::uint32_t inventoryListPayloadSize(const std::vector<InventoryListEntry>& list) {
    // The 4 counts even for an empty list; one entry with a 10-character path gives 4 + 12 + 10 =
    // 26.
    std::uint32_t size = 4;
    for (const InventoryListEntry& entry : list) size += 12 + entry.path.length();
    return size;
}
