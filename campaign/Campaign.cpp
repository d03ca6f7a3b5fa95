#include "campaign/Campaign.h"

#include <algorithm>

Campaign* theCampaign = nullptr;

Campaign::Campaign() = default;

Campaign::~Campaign() = default;

std::int32_t Campaign::findRandomEncounter(const std::string& name) const {
    for (std::size_t i = 0; i < randomEncounters.size(); ++i) {
        if (randomEncounters[i].name == name) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void Campaign::chooseEncounterMembers(const std::string& name, std::vector<std::string>& templates,
                                      std::vector<std::int32_t>& levels,
                                      const std::function<std::int32_t()>& draw) const {
    templates.clear();
    levels.clear();
    const std::int32_t index = findRandomEncounter(name);
    if (index < 0) return;
    const RandomEncounterRecord& record = randomEncounters[static_cast<std::size_t>(index)];
    std::int64_t totalWeight = 0;
    for (const RandomEncounterMember& member : record.members) totalWeight += std::max(member.weight, 0);
    if (totalWeight <= 0) return;
    const std::int32_t low = std::max(record.minMembers, 0);
    const std::int32_t high = std::min(std::max(record.maxMembers, low), low + 100);
    // A damaged record must not flood the map.
    const std::int32_t count = std::min(low + draw() % (high - low + 1), 100);
    for (std::int32_t n = 0; n < count; ++n) {
        std::int64_t pick = draw() % totalWeight;
        for (const RandomEncounterMember& member : record.members) {
            pick -= std::max(member.weight, 0);
            if (pick < 0) {
                templates.push_back(member.templatePath);
                levels.push_back(member.level);
                break;
            }
        }
    }
}
