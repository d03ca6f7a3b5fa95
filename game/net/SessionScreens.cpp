#include "game/net/SessionScreens.h"

#include <map>
#include <string>

#include "engine/exception/Exception.h"
#include "game/net/Client.h"
#include "game/net/Server.h"
#include "game/net/SquadCost.h"
#include "game/world/World.h"

namespace {

struct Answer {
    std::int32_t result;
    std::function<void()> action;
};

std::map<std::string, std::deque<Answer>>& answers() {
    static std::map<std::string, std::deque<Answer>> byName;
    return byName;
}

// Looks up with find, so asking adds no entry; a queue whose answers are used up stays in the map,
// hence the empty test.
bool hasAnswer(const String& name) {
    const auto found = answers().find(name.c_str());
    return found != answers().end() && !found->second.empty();
}

}  // namespace

std::int32_t StandInScreen::execute() { return answer(); }

// 0 counts as not closed, so closing with it leaves the scripted answer standing.
void StandInScreen::close(std::int32_t result) { closedWith_ = result; }

// Without a script the result is kCancel. The name is logged before the action and the result
// after it: if A's action runs B, shown() holds A, B but results() holds B, A.
std::int32_t StandInScreen::answer() {
    shown().push_back(name_);
    std::int32_t result = kCancel;
    auto found = answers().find(name_.c_str());
    if (found != answers().end() && !found->second.empty()) {
        // Taken out of the queue before its action runs, because the action may run the same
        // screen again, or queue or drop scripts under this name.
        Answer next = std::move(found->second.front());
        found->second.pop_front();
        result = next.result;
        if (next.action) next.action();
    }
    // A close during the run (a lost session) wins over the answer.
    if (closedWith_ != 0) result = closedWith_;
    results().push_back(result);
    return result;
}

void StandInScreen::script(const char* name, std::int32_t result, std::function<void()> action) {
    answers()[name].push_back(Answer{result, std::move(action)});
}

void StandInScreen::dropScript(const char* name) { answers().erase(name); }

std::vector<String>& StandInScreen::shown() {
    static std::vector<String> names;
    return names;
}

std::vector<std::int32_t>& StandInScreen::results() {
    static std::vector<std::int32_t> ended;
    return ended;
}

void StandInScreen::resetForTests() {
    answers().clear();
    shown().clear();
    results().clear();
    endScreenPictures().clear();
}

std::int32_t WEditorMainStandIn::execute() {
    if (theWorld != nullptr) theWorld->editorOpen = 1;
    const std::int32_t result = answer();
    // Tested again because the scripted action may have removed the World.
    if (theWorld != nullptr) theWorld->editorOpen = 0;
    return result;
}

// After kOk, fills the squad from the offered characters in order, unless the action already put
// some in. A size or points setting of 0 means no limit.
std::int32_t WMultiRecruitStandIn::execute() {
    const std::int32_t result = answer();
    if (result != kOk || !client.outgoingSetup.empty()) return result;
    const std::int32_t size = client.settings.maxSquadMembers;
    const std::int64_t points = client.settings.gamePoints;
    std::int64_t spent = 0;
    for (EntityHandle offered : client.availableCharacters) {
        if (size > 0 && client.outgoingSetup.size() >= static_cast<std::size_t>(size)) break;
        Entity* character = theWorld != nullptr ? theWorld->lookup(offered) : nullptr;
        if (character == nullptr || character == theWorld->getNullEntity()) continue;
        // The server refuses a squad above the game's points: pass over who would not fit.
        const std::int64_t cost = points > 0 ? squadcost::memberCost(*character) : 0;
        // Passes over rather than stops: with 100 points and costs 60, 50 and 40, it takes 60,
        // skips 50 (110) and takes 40 (exactly 100).
        if (points > 0 && spent + cost > points) continue;
        spent += cost;
        client.addCharacterBlob(offered);
    }
    return result;
}

std::int32_t GameMainScreen::execute() {
    if (theWorld == nullptr) return answer();
    WorldHandler* previous = theWorld->handler;
    theWorld->handler = &window;
    const std::int32_t result = answer();
    // The run may have replaced the World.
    if (theWorld != nullptr && theWorld->handler == &window) theWorld->handler = previous;
    return result;
}

// A queued script wins; otherwise this starts the game, forced so that players who are not ready
// don't stop it. Without a server, or when the start throws XRuntime, the result stays kCancel.
// This path bypasses answer(), so it writes both logs itself.
std::int32_t WDummyGameSetup::execute() {
    if (hasAnswer(name())) return answer();
    shown().push_back(name());
    std::int32_t result = kCancel;
    if (server != nullptr) {
        try {
            server->startGame(true);
            result = kOk;
        } catch (const XRuntime& error) {
            client.showError(error);
        }
    }
    results().push_back(result);
    return result;
}

std::vector<String>& endScreenPictures() {
    static std::vector<String> shownPictures;
    return shownPictures;
}

// Assigning a member through the reference replaces that screen for later runs.
ClientScreenFactories& clientScreenFactories() {
    static ClientScreenFactories factories;
    return factories;
}

std::int32_t runGameSetupScreen(Client& client, Server* server, bool singlePlayer) {
    if (const auto& factory = clientScreenFactories().gameSetup) return factory(client, server, singlePlayer);
    return WGameSetupStandIn(client, server, singlePlayer).execute();
}

std::int32_t runMultiSetupScreen(Client& client) {
    if (const auto& factory = clientScreenFactories().multiSetup) return factory(client);
    return WMultiSetupStandIn(client).execute();
}

std::int32_t runMultiRecruitScreen(Client& client) {
    if (const auto& factory = clientScreenFactories().multiRecruit) return factory(client);
    return WMultiRecruitStandIn(client).execute();
}

std::int32_t runCampaignWindowScreen(Client& client, Server* server) {
    if (const auto& factory = clientScreenFactories().campaignWindow) return factory(client, server);
    return WCampaignWindowStandIn(client, server).execute();
}

std::int32_t runEditorMainScreen(Client& client) {
    if (const auto& factory = clientScreenFactories().editorMain) return factory(client);
    return WEditorMainStandIn(client).execute();
}
