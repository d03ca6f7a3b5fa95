#pragma once
// The style manager: the registered interface styles, the first being the
// default one loaded at start-up.

#include "engine/object/ObjectManager.h"
#include "engine/style/Style.h"

class StyleManager : public ObjectManager {
public:
    String managerClassName() const override;

    /// Marks the manager created and registers the default style from the
    /// style file. Needs the image format manager (the style's pictures):
    /// without it a fatal report and false.
    bool init(const String& styleFile);
    /// The first registered style for the empty name, else the style of that
    /// name; null when there is none.
    Style* find(const String& name) const;

    /// Drops the styles and the created mark.
    void resetForTests() { clearManager(); }

protected:
    bool onCreate() override;
    void onDestroy() override;

private:
    String styleFile_;
};

/// The one style manager.
StyleManager& styleManager();
