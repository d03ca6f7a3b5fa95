/*
 * Answers the world's questions about the campaign, and carries out its commands, by going to the
 * one global record, theCampaign, at each call. With no record a question gives false, zero, null
 * or an empty value, and a command does nothing. Many methods simply pass the call on; others do a
 * little work here, such as copying rows into the interface's own types or keeping two lists in
 * step. No campaign state is held in the object, so the single instance that install registers
 * stays right when the record is replaced.
 */
#include "campaign/CampaignWorldServices.h"

#include "campaign/Campaign.h"
#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/World.h"

bool CampaignWorldServices::hasRecord() const { return theCampaign != nullptr; }

// Stricter than hasRecord: a record that exists but reports itself empty does not count as
// running.
bool CampaignWorldServices::isRunning() const { return theCampaign != nullptr && !theCampaign->isEmpty(); }

// The leading :: picks the free function. Without it the name would find this method again and the
// call would never end. The record plays no part in this answer.
bool CampaignWorldServices::isToughGuy() const { return ::isToughGuy(); }

String CampaignWorldServices::currentMissionFile() const {
    return theCampaign != nullptr ? theCampaign->currentMissionFile : String();
}

String CampaignWorldServices::currentMissionDiscKey() const {
    return theCampaign != nullptr ? theCampaign->currentMissionDiscKey() : String();
}

bool CampaignWorldServices::isInMission() const { return theCampaign != nullptr && theCampaign->isInMission(); }

// Answered from the record's carryClock flag, so code that changes the flag for the clock's sake
// changes this answer too.
bool CampaignWorldServices::missionEntered() const { return theCampaign != nullptr && theCampaign->carryClock; }

bool CampaignWorldServices::isRevisit() const { return theCampaign != nullptr && theCampaign->isRevisit(); }

bool CampaignWorldServices::isEncounterMission() const {
    return theCampaign != nullptr && theCampaign->isEncounterMission();
}

// The list goes out as a copy, so a caller can still walk it after clearEncounterForces has
// emptied the record's own.
std::vector<String> CampaignWorldServices::encounterForces() const {
    return theCampaign != nullptr ? theCampaign->encounterForces : std::vector<String>();
}

void CampaignWorldServices::clearEncounterForces() {
    if (theCampaign != nullptr) theCampaign->encounterForces.clear();
}

// A negative index means the name is unknown. The alignment is written only when the result is
// true, so on a miss the caller's variable keeps what it held.
bool CampaignWorldServices::forceAlignment(const String& name, String& alignment) const {
    if (theCampaign == nullptr) return false;
    const std::int32_t index = theCampaign->findRandomEncounter(name);
    if (index < 0) return false;
    alignment = theCampaign->randomForces[static_cast<std::size_t>(index)].alignment;
    return true;
}

// The numbers come from the caller's draw function, which is handed on as it is. With no record
// draw is not called from here and both lists stay as they came.
void CampaignWorldServices::pickEncounterMembers(const String& name, std::vector<String>& templates,
                                                 std::vector<std::int32_t>& levels,
                                                 const std::function<std::int32_t()>& draw) const {
    if (theCampaign != nullptr) theCampaign->pickEncounterMembers(name, templates, levels, draw);
}

void CampaignWorldServices::varyEncounterMember(EntityHandle member, const TintEntry& forceTint,
                                                const std::function<std::int32_t()>& draw) const {
    if (theCampaign != nullptr) theCampaign->varyEncounterMember(member, forceTint, draw);
}

// Zero is also what a record with a clock at zero gives; hasRecord tells the two apart.
std::int64_t CampaignWorldServices::gameClock() const { return theCampaign != nullptr ? theCampaign->gameClock : 0; }

std::vector<Ref<File>> CampaignWorldServices::carriedEntities() const {
    return theCampaign != nullptr ? theCampaign->carriedEntities : std::vector<Ref<File>>();
}

void CampaignWorldServices::storeCarriedEntity(EntityHandle handle) {
    if (theCampaign != nullptr) theCampaign->storeCarriedEntity(handle);
}

void CampaignWorldServices::clearCarriedEntities() {
    if (theCampaign != nullptr) theCampaign->clearCarriedEntities();
}

// Tests isRunning and not just the pointer, so an empty record hands out no numbers.
void CampaignWorldServices::assignCampaignId(EntityHandle actor) {
    // Outside a campaign the numbers would count every character the process
    // ever started: a mission would play differently the second time, and
    // differently from its replay in another process.
    if (isRunning()) theCampaign->assignCampaignId(actor);
}

void CampaignWorldServices::addExperienceTotal(std::int32_t amount) {
    if (theCampaign == nullptr) return;
    // The sum is made in 64 bits, because two 32-bit values can overflow, and is then brought back
    // into range. A total of 2147483600 plus 100 makes 2147483700, which is stored as 2147483647.
    theCampaign->experienceTotal = saturateToInt32(static_cast<std::int64_t>(theCampaign->experienceTotal) + amount);
}

void CampaignWorldServices::restoreSquadGroups(Player& player) {
    if (theCampaign != nullptr) theCampaign->restoreSquadGroups(player);
}

VariableSet* CampaignWorldServices::variables() { return theCampaign != nullptr ? &theCampaign->variables : nullptr; }

// A missing record and an unknown key both end as a null mission, so one test covers both. The
// location is filled only when the result is true.
bool CampaignWorldServices::findLocation(const String& key, CampaignLocation& location) const {
    CoreMission* mission = theCampaign != nullptr ? theCampaign->findCoreMission(key) : nullptr;
    if (mission == nullptr) return false;
    location.key = mission->name;
    location.x = mission->locX;
    location.y = mission->locY;
    location.missionFile = mission->missionFile;
    location.state = mission->state;
    return true;
}

// With the pointer declared in the condition, an unknown key falls through without a word; callers
// that need to know can ask findLocation first.
void CampaignWorldServices::setLocationState(const String& key, std::int32_t state) {
    if (CoreMission* mission = theCampaign != nullptr ? theCampaign->findCoreMission(key) : nullptr)
        mission->state = state;
}

void CampaignWorldServices::addVisitedMission(const String& key) {
    if (theCampaign != nullptr) theCampaign->addVisitedMission(key);
}

void CampaignWorldServices::queueOpenedMission(const String& key) {
    if (theCampaign != nullptr) theCampaign->queueOpenedMission(key);
}

void CampaignWorldServices::completeMission(const String& key) {
    if (theCampaign != nullptr) theCampaign->completeMission(key);
}

void CampaignWorldServices::setPartyPosition(float x, float y) {
    if (theCampaign == nullptr) return;
    theCampaign->partyX = x;
    theCampaign->partyY = y;
}

// This is the field currentMissionFile reads, so the new name is reported at once, before the
// mission is entered. File and kind are set together to describe the same mission.
void CampaignWorldServices::setPendingMission(const String& missionFile, std::int32_t kind) {
    if (theCampaign == nullptr) return;
    theCampaign->currentMissionFile = missionFile;
    theCampaign->missionKind = kind;
}

std::vector<CampaignRecruitRow> CampaignWorldServices::recruitRows() const {
    std::vector<CampaignRecruitRow> rows;
    if (theCampaign == nullptr) return rows;
    for (const RecruitRow& row : theCampaign->recruitRows) rows.push_back({row.tag, row.templatePath, row.stateWord});
    return rows;
}

void CampaignWorldServices::setRecruitState(const String& recruit, const String& stateWord) {
    if (theCampaign != nullptr) theCampaign->setRecruitState(recruit, stateWord);
}

// The braces fill CampaignStockRow by position, so tag, item and count must stay in the order of
// its members. The rows are a snapshot: later calls to addQuarterMasterItems do not show in them.
std::vector<CampaignStockRow> CampaignWorldServices::quarterMasterRows() const {
    std::vector<CampaignStockRow> rows;
    if (theCampaign == nullptr) return rows;
    for (const QuarterMasterRow& row : theCampaign->quarterMasterRows) rows.push_back({row.tag, row.item, row.count});
    return rows;
}

void CampaignWorldServices::addQuarterMasterItems(const String& item, std::int32_t count) {
    if (theCampaign != nullptr) theCampaign->addQuarterMasterItems(item, count);
}

// The first entry for a title wins. Titles are compared without regard to case, so after "Intro" a
// call with "INTRO" adds nothing, even if it names another movie file.
void CampaignWorldServices::archiveMovie(const String& titleKey, const String& movieFile) {
    if (theCampaign == nullptr) return;
    for (const String& known : theCampaign->movieTitleKeys)
        if (known.compareNoCase(titleKey) == 0) return;
    // The two lists stay parallel: the archive screen pairs them by position.
    theCampaign->movieTitleKeys.push_back(titleKey);
    theCampaign->movieFiles.push_back(movieFile);
}

void CampaignWorldServices::setEncounterEnabled(const String& name, bool enabled) {
    if (theCampaign == nullptr) return;
    const std::int32_t index = theCampaign->findRandomEncounter(name);
    // The first test catches an unknown name, the second keeps the index inside the list before it
    // is used.
    if (index < 0 || static_cast<std::size_t>(index) >= theCampaign->randomForces.size()) return;
    theCampaign->randomForces[static_cast<std::size_t>(index)].enabled = enabled;
}

// The choice is an ordinary campaign variable in the set that variables() hands out. It is stored
// as the text TRUE, so readers must compare text.
void CampaignWorldServices::includeOptionalTown() {
    if (theCampaign != nullptr) theCampaign->variables.set(String(Campaign::kOptionalTownVariable), String("TRUE"));
}

void CampaignWorldServices::clear() {
    if (theCampaign != nullptr) theCampaign->clear();
}

void CampaignWorldServices::exitToWorldMap() {
    if (theCampaign != nullptr) theCampaign->exitToWorldMap();
}

void CampaignWorldServices::install(bool on) {
    // Built on the first call and kept until the process ends, so the pointer registered below
    // stays valid however often the services are switched on and off.
    static CampaignWorldServices services;
    CampaignServices::install(on ? &services : nullptr);
}
