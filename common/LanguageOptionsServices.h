#pragma once
// The settings record's language calls, answered by the localized text
// tables. The application's services derive from this and add the display
// and sound calls.

#include "common/OptionsServices.h"

class LanguageOptionsServices : public OptionsServices {
public:
    /// Language::load of the folder.
    void loadLanguage(const String& localeFolder) override;
    /// On: the bad-word table filters the texts; off: no filter.
    void setLanguageFilter(bool on) override;
};
