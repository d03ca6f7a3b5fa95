#include "engine/style/StyleManager.h"

#include "engine/format/ImageFormatManager.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kSource = "style/style_manager";

/// The name the default style is registered under.
constexpr const char* kDefaultStyleName = "default";

}  // namespace

String StyleManager::managerClassName() const { return String("StyleManager"); }

bool StyleManager::init(const String& styleFile) {
    styleFile_ = styleFile;
    return create();
}

bool StyleManager::onCreate() {
    if (!imageFormatManager().isCreated()) {
        reportFatal(kSource, __LINE__, "imageFormatManager not created");
        return false;
    }
    // The style file's contents are read once the toolkit's controls exist;
    // until then the default style is an empty one.
    Ref<Style> style = makeRef<Style>(String(kDefaultStyleName));
    addObject(style.get());
    return true;
}

void StyleManager::onDestroy() { releaseObjects(); }

Style* StyleManager::find(const String& name) const {
    for (const Ref<Object>& held : objects()) {
        auto* style = dynamic_cast<Style*>(held.get());
        if (style == nullptr) continue;
        if (name.empty() || style->name().compare(name) == 0) return style;
    }
    return nullptr;
}

StyleManager& styleManager() {
    static StyleManager manager;
    return manager;
}
