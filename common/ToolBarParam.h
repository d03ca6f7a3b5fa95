#pragma once
// One row of the property toolbar: the editor tag that chooses the row's
// editor, its label and second text, and one value field per kind of value.
// The entity streams fill a record per field when they describe an object to
// an editor and take the edited value back out of it.

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/QualifiedNumber.h"
#include "common/ToolBarValues.h"
#include "engine/image/Color.h"
#include "engine/string/String.h"

class WWindow;

struct ToolBarParam {
    /// Editor tags.
    enum Type : std::int32_t {
        Blank = 0,
        Section = 1,
        CheckBox = 2,
        FloatBox = 3,
        IntBox = 4,
        EditBox = 5,
        ColorPicker = 6,
        /// A label without an editor; no describe pass makes one.
        Label = 7,
        /// An item list that setParamValue leaves alone; no describe pass makes one.
        ItemList = 8,
        InventoryList = 9,
        SegmentColorPicker = 10,
        SpriteBrowser = 11,
        PullDownList = 12,
        EntityBrowser = 13,
        Group = 14,
        ImageBrowser = 15,
        PlayerSelect = 16,
        QualifiedNumberEditor = 17,
        UnitSelect = 18,
        QuantityTypeEditor = 19,
        Location = 20,
        SetModifier = 21,
        RandomEditor = 22,
        MissionBrowser = 23,
        SoundBrowser = 24,
    };

    std::int32_t type = Blank;
    String label;
    String secondText;
    /// The row's editor, set by the toolbar; never touched by the streams.
    WWindow* editor = nullptr;
    /// A bool (first byte), an int32 or a float.
    std::uint8_t scalar[4] = {0, 0, 0, 0};
    ColorVector colour;
    TintEntry tint;
    String text;
    std::vector<InventoryListEntry> inventoryList;
    String spritePath;
    String missionPath;
    String soundPath;
    String choice;
    std::int32_t listHeight = 0;
    std::vector<String> choices;
    String entityPath;
    String imagePath;
    PlayerSelection player;
    QualifiedNumber qualifiedNumber;
    String unitName;
    QuantityType quantity;
    String zoneName;
    StatModifier modifier;
    RandomRange random;

    bool getBool() const { return scalar[0] != 0; }
    void setBool(bool value) {
        std::memset(scalar, 0, sizeof scalar);
        scalar[0] = value ? 1 : 0;
    }
    std::int32_t getInt() const {
        std::int32_t value;
        std::memcpy(&value, scalar, sizeof value);
        return value;
    }
    void setInt(std::int32_t value) { std::memcpy(scalar, &value, sizeof value); }
    float getFloat() const {
        float value;
        std::memcpy(&value, scalar, sizeof value);
        return value;
    }
    void setFloat(float value) { std::memcpy(scalar, &value, sizeof value); }

    /// Sets the type, label and second text (section and group headers, and
    /// the rows of values without a single value field).
    void setHeader(std::int32_t newType, const String& newLabel, const String& newSecondText);
    /// Makes the record a choice row: the choices emptied, then the given ones appended in order.
    void setChoice(const String& newLabel, const String& newChoice, const std::vector<String>& newChoices,
                   std::int32_t newListHeight, const String& newSecondText);
};

/// Empties the target and appends a copy of every source entry in order.
void assignInventoryList(std::vector<InventoryListEntry>& target, const std::vector<InventoryListEntry>& source);

/// 4 + the sum of (12 + path length): the stored size of an inventory list.
std::uint32_t inventoryListPayloadSize(const std::vector<InventoryListEntry>& list);
