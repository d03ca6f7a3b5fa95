#pragma once
// The save screens' questions answered as a test says: the typed name, yes
// or no; what the screens asked and the errors they showed are recorded.

#include <string>
#include <vector>

#include "game/gui/saveload/SaveScreenDialogs.h"

namespace saveloadtest {

class ScriptedDialogs {
public:
    ScriptedDialogs() {
        SaveScreenDialogs& dialogs = saveScreenDialogs();
        dialogs.askName = [this](WWindow*, const String& start, String& typed) {
            startTexts.emplace_back(start.c_str());
            typed = String(typedName.c_str());
            return true;
        };
        dialogs.confirm = [this](WWindow*, const String& question) {
            questions.emplace_back(question.c_str());
            return answerYes;
        };
        dialogs.showError = [this](WWindow*, const String& message) { errors.emplace_back(message.c_str()); };
    }
    ~ScriptedDialogs() { resetSaveScreenDialogs(); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    std::string typedName = "Typed";
    bool answerYes = true;
    std::vector<std::string> startTexts, questions, errors;
};

}  // namespace saveloadtest
