#pragma once
// The style manager: the styles that exist, one reference each, the first
// being the default style made at start-up.

#include <vector>

#include "engine/object/ObjectManager.h"
#include "engine/style/Style.h"

class StyleManager : public ObjectManager {
public:
    String managerClassName() const override;

    /// Marks the manager created and adds a new DefaultStyle. Before the
    /// image format manager exists: the fatal report "imageFormatManager not
    /// created" and false.
    bool createDefaultStyle();
    /// Retains and appends; null is ignored.
    void addStyle(Style* style);
    /// Removes every entry of the style, releasing it once per entry.
    void removeStyle(Style* style);
    /// The styles in list order.
    void listStyles(std::vector<Style*>& out) const;
    /// The first style for the empty name, else the first whose styleName()
    /// equals the name; null when there is none (not retained).
    Style* findStyle(const String& name) const;

    /// Drops the styles and the created mark.
    void resetForTests() { clearManager(); }

protected:
    bool onCreate() override { return true; }
    void onDestroy() override { releaseObjects(); }
};

/// The one style manager.
StyleManager& styleManager();
