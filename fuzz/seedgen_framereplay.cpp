// Writes seed inputs for fuzz_framereplay: replay frames empty, with
// commands and blocks, with a header count other than the leading one, and
// cut short.
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/NetSeeds.h"
#include "fuzz/SeedWriter.h"

namespace {

std::string replayOf(CommandFrame frame) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        frame.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

bool write(const std::string& folder) {
    const std::string full = replayOf(netseeds::sampleFrame(4, 3));
    // The reader keeps the leading count; the header's own is rewritten.
    std::string otherCount = full;
    otherCount[16] = static_cast<char>(otherCount[16] + 1);
    return seedwriter::writeSeeds(folder, {
                                              {"empty.rfr", replayOf(CommandFrame())},
                                              {"full.rfr", full},
                                              {"othercount.rfr", otherCount},
                                              {"cut.rfr", full.substr(0, full.size() / 2)},
                                          });
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
