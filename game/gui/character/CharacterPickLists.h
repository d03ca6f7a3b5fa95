#pragma once
// The character window's own pick lists: an optional trait to gain or lose,
// a skill to tag, a race. Each writes the confirmed key into a String the
// caller owns and outlives the dialog.

#include <cstdint>
#include <vector>

#include "game/gui/pick/WPickList.h"

class WPickTrait : public WPickList {
public:
    /// Offers the trait keys, sorted; the title is an interface text key.
    WPickTrait(WWindow* parent, const String& titleKey, String* result, const std::vector<String>& keys);
    ~WPickTrait() override;

    void onChoose(const String& key) override;

    /// The number of keys offered.
    std::int32_t choiceCount() const { return choiceCount_; }

private:
    String* result_;
    std::int32_t choiceCount_;
};

class WPickTag : public WPickList {
public:
    /// Offers the skill keys, sorted.
    WPickTag(WWindow* parent, String* result, const std::vector<String>& keys);
    ~WPickTag() override;

    void onChoose(const String& key) override;

private:
    String* result_;
};

class WPickRace : public WPickList {
public:
    /// Every race of the race table in key order with anyRace, else the
    /// usable races in their own order.
    WPickRace(WWindow* parent, String* result, bool anyRace);
    ~WPickRace() override;

    /// The keys the list offers.
    static std::vector<String> raceKeys(bool anyRace);

    void onChoose(const String& key) override;

private:
    String* result_;
};
