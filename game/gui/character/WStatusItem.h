#pragma once
// A row of the character window's record tabs: a plain list item whose own
// type tells the window's rows from any other list's.

#include "engine/gui/WListBox.h"

class WStatusItem : public WStdItem {
public:
    using WStdItem::WStdItem;
    ~WStatusItem() override = default;
};
