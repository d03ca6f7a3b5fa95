#pragma once
// The description panel in the wrist computer's look: a title with a rule
// under it, a short modifier line, a scrolling description and a picture at
// the right edge. Screens that list statistics, skills, perks, races or items
// place one beside their list and show whatever the player points at.

#include <cstdint>

#include "engine/gui/WWindow.h"

class Entity;
class WPicture;
class WQELSelectText;
class WQELText;
class WTextList;

class WKavDesc : public WWindow {
public:
    static constexpr std::int32_t kWidth = 288;
    static constexpr std::int32_t kHeight = 180;
    /// The picture box is at least this wide around a picture, and at most kMaxPictureBox.
    static constexpr std::int32_t kMinPictureBox = 120;
    static constexpr std::int32_t kMaxPictureBox = 170;
    /// The box width kept when there is no picture.
    static constexpr std::int32_t kEmptyPictureBox = 50;
    /// The rule under the title: black at this alpha over kRule.
    static constexpr std::uint8_t kRuleAlpha = 180;
    static constexpr Rect kRule{10, 36, 285, 38};

    /// kWidth by kHeight with its top-left corner at the point, every part empty.
    WKavDesc(WWindow* parent, const Point& position);
    ~WKavDesc() override;

    /// The rule; the picture's palette is set back to its own colours before it draws.
    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }

    /// The picture by name through the image cache; an empty or unknown name hides the picture box.
    void setContents(const String& title, const String& description, const String& modifier, const String& imagePath);
    /// The game texts "name_", "desc_" and "mod_" of the key and the picture "gui/kav/" + key.
    void showKey(const String& key);
    /// The entity's display name and description, no modifier and no picture; null shows nothing.
    void showEntity(Entity* entity);
    /// Highlights the sibling selectable text named by the key (none when no sibling
    /// carries it) and shows the key; the key already shown changes nothing.
    void selectEntry(const String& key);

    /// The sibling selectEntry highlighted, found again by its key; null when none is there.
    WQELSelectText* highlighted() const;
    const String& currentKey() const { return currentKey_; }

    WPicture* picture = nullptr;
    WQELText* title = nullptr;
    WTextList* description = nullptr;
    WQELText* modLine = nullptr;

private:
    /// The first child of the parent that is a selectable text named key, or null.
    WQELSelectText* siblingNamed(const String& key) const;

    // The siblings belong to the parent and may go at any time: the highlighted
    // one is remembered by its key, not held.
    String highlightedKey_;
    bool hasHighlight_ = false;
    String currentKey_;
};
