/*
 * Keeps one pointer to the installed services and falls back to a do-nothing object, so callers
 * always get a usable reference.
 */
#include "common/OptionsServices.h"

namespace {

OptionsServices* installed = nullptr;

}  // namespace

OptionsServices& optionsServices() {
    static OptionsServices nothing;
    return installed != nullptr ? *installed : nothing;
}

OptionsServices* setOptionsServices(OptionsServices* services) {
    OptionsServices* previous = installed;
    installed = services;
    return previous;
}
