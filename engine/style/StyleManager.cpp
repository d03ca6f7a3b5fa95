/*
 * Keeps the existing styles as references in the base class's object list and looks them up by
 * name. createDefaultStyle needs the image format manager first, creates this manager when
 * necessary, then hands a new style to addStyle. The lookups walk the same list in order and pass
 * over objects that are not styles.
 */
#include "engine/style/StyleManager.h"

#include "engine/format/ImageFormatManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/style/DefaultStyle.h"

namespace {

constexpr const char* kSource = "style/style_manager";

}  // namespace

String StyleManager::managerClassName() const { return String("StyleManager"); }

bool StyleManager::createDefaultStyle() {
    if (!imageFormatManager().isCreated()) {
        reportFatal(kSource, 32, "imageFormatManager not created");
        return false;
    }
    if (!isCreated() && !create()) return false;
    // The local reference ends with the call, leaving the list's own to keep the style alive.
    Ref<Style> style = makeRef<DefaultStyle>();
    addStyle(style.get());
    return true;
}

void StyleManager::addStyle(Style* style) {
    if (style != nullptr) addObject(style);
}

void StyleManager::removeStyle(Style* style) {
    while (style != nullptr && holdsObject(style)) removeObject(style);
}

void StyleManager::listStyles(std::vector<Style*>& out) const {
    out.clear();
    for (const Ref<Object>& held : objects()) {
        if (auto* style = dynamic_cast<Style*>(held.get())) out.push_back(style);
    }
}

Style* StyleManager::findStyle(const String& name) const {
    for (const Ref<Object>& held : objects()) {
        auto* style = dynamic_cast<Style*>(held.get());
        if (style == nullptr) continue;
        if (name.empty() || style->styleName() == name) return style;
    }
    return nullptr;
}

StyleManager& styleManager() {
    static StyleManager manager;
    return manager;
}
