#pragma once
// The small modal chooser of one key from a list: the keys shown by their
// game-text names, the highlighted one described beside them, done and
// cancel. WPickPerk offers the perks a character may take.

#include <cstdint>
#include <vector>

#include "engine/gui/WWindow.h"

struct Attributes;
class WindowEvent;
class WKavDesc;
class WQELListBox;

class WPickList : public WWindow {
public:
    static constexpr std::int32_t kOkResult = 4;
    static constexpr std::int32_t kCancelResult = 16;
    static constexpr std::uint8_t kReturnKey = 10;
    static constexpr std::uint8_t kEscapeKey = 11;
    static constexpr std::int32_t kRowHeight = 12;
    static constexpr const char* kBackground = "gui/back/Perks";

    /// Sized to its background and centred in the parent; the caller fills it with setChoices.
    WPickList(WWindow* parent, const String& title);
    ~WPickList() override;

    /// Return confirms, Escape cancels; every key stops here.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    /// The confirmed key; nothing here.
    virtual void onChoose(const String& key);

    /// One row per key (sorted by key when asked), the first selected and described.
    void setChoices(const std::vector<String>& keys, bool sorted);

    /// The key of the selected row; empty with none.
    String selectedKey() const;

    WQELListBox* choices = nullptr;
    WKavDesc* description = nullptr;

private:
    /// With a row selected: onChoose, then close with kOkResult.
    void onDone(Event* event);
    void onRowSelected(WindowEvent* event);
};

class WPickPerk : public WPickList {
public:
    /// Offers every named perk the character meets at the level, or every named perk with showAll.
    /// target must outlive the chooser.
    WPickPerk(WWindow* parent, String& target, const Attributes& character, std::int32_t level, bool showAll);
    ~WPickPerk() override;

    /// The keys the chooser would offer, in perk table order.
    static std::vector<String> perkKeys(const Attributes& character, std::int32_t level, bool showAll);

    void onChoose(const String& key) override;

private:
    String* target_;
};
