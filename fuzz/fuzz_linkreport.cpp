// The build's report of its libraries' links, as the layer check reads it:
// any bytes are refused or read, never more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "tests/layers/LinkReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzinput::silenceWarnings();
    std::vector<layers::ReportedTarget> targets;
    std::string error;
    layers::parseLinkReport(std::string_view(reinterpret_cast<const char*>(data), size), targets, error);
    return 0;
}
