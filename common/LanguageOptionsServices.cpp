/*
 * Forwards both calls to Language's static tables, so every instance acts on the same texts.
 */
#include "common/LanguageOptionsServices.h"

#include "common/Language.h"

void LanguageOptionsServices::loadLanguage(const String& localeFolder) { Language::load(localeFolder); }

void LanguageOptionsServices::setLanguageFilter(bool on) { Language::setFilter(on ? &Language::badWords : nullptr); }
