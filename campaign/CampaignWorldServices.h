/*
 * Declares the campaign's side of the services interface through which the world asks about the
 * campaign and changes it. World code sees only CampaignServices, so it needs none of the
 * campaign's own types. Calls reach this class only after install(true); with install(false) the
 * interface goes back to its defaults.
 */
#pragma once
// The campaign record's answers to the World, read from theCampaign at each call.

#include "game/world/CampaignServices.h"

// Has no data members, so there is nothing here to bring up to date when theCampaign changes. A
// new override that reads the record must cope with a null pointer, as it can be called while no
// campaign exists.
class CampaignWorldServices : public CampaignServices {
public:
    bool hasRecord() const override;
    bool isRunning() const override;
    bool isToughGuy() const override;
    String currentMissionFile() const override;
    String currentMissionDiscKey() const override;
    bool isInMission() const override;
    bool missionEntered() const override;
    bool isRevisit() const override;
    bool isEncounterMission() const override;
    std::vector<String> encounterForces() const override;
    void clearEncounterForces() override;
    bool forceAlignment(const String& name, String& alignment) const override;
    void pickEncounterMembers(const String& name, std::vector<String>& templates, std::vector<std::int32_t>& levels,
                              const std::function<std::int32_t()>& draw) const override;
    void varyEncounterMember(EntityHandle member, const TintEntry& forceTint,
                             const std::function<std::int32_t()>& draw) const override;
    void storeCarriedEntity(EntityHandle handle) override;
    void clearCarriedEntities() override;
    std::vector<Ref<File>> carriedEntities() const override;
    std::int64_t gameClock() const override;
    void assignCampaignId(EntityHandle actor) override;
    void addExperienceTotal(std::int32_t amount) override;
    void restoreSquadGroups(Player& player) override;
    // Points into the record itself, so writes through it change the campaign. Test it for null
    // and fetch it again for each use: it is good only as long as that record lives.
    VariableSet* variables() override;
    bool findLocation(const String& key, CampaignLocation& location) const override;
    void setLocationState(const String& key, std::int32_t state) override;
    void addVisitedMission(const String& key) override;
    void queueOpenedMission(const String& key) override;
    void completeMission(const String& key) override;
    void setPartyPosition(float x, float y) override;
    void setPendingMission(const String& missionFile, std::int32_t kind) override;
    std::vector<CampaignRecruitRow> recruitRows() const override;
    void setRecruitState(const String& recruit, const String& stateWord) override;
    std::vector<CampaignStockRow> quarterMasterRows() const override;
    void addQuarterMasterItems(const String& item, std::int32_t count) override;
    void archiveMovie(const String& titleKey, const String& movieFile) override;
    void setEncounterEnabled(const String& name, bool enabled) override;
    void includeOptionalTown() override;
    void clear() override;
    void exitToWorldMap() override;

    /// Installs the process's one instance (start-up and tests), or puts the defaults back.
    static void install(bool on);
};
