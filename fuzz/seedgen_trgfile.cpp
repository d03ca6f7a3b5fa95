// Writes seed inputs for fuzz_trgfile into the folder given: the trigger list
// target's lists framed as trigger files, and frames whose length words lie.
#include <string>
#include <vector>

#include "engine/file/CompressFile.h"
#include "fuzz/SeedWriter.h"
#include "fuzz/TriggerListSeeds.h"

namespace {

/// The length, then the compressed file, as a save writes them.
std::string framedList(const std::string& list) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream head(true, file.get());
        head.writeUInt(static_cast<std::uint32_t>(list.size()));
    }
    Ref<CompressFile> deflating = makeRef<CompressFile>();
    if (!deflating->open(file.get())) return std::string();
    deflating->write(list.data(), static_cast<std::int32_t>(list.size()));
    deflating->close();
    return triggerseeds::bytesOf(file);
}

bool write(const std::string& folder) {
    std::vector<seedwriter::Seed> seeds = triggerseeds::lists();
    for (seedwriter::Seed& seed : seeds) seed.bytes = framedList(seed.bytes);
    const std::string full = seeds.front().bytes;
    std::string longer = full;
    longer[0] = static_cast<char>(longer[0] + 1);
    seeds.push_back({"length-differs.trg", longer});
    seeds.push_back({"cut-body.trg", full.substr(0, full.size() / 2)});
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
