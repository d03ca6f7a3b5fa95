// Parses the bytes as an import configuration (the text table of a sprite or
// tile render) and reads its typed values, then reads the whole text as each
// value. A value read once must read back the same from its written form.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/dictionary/ConfigValues.h"
#include "engine/dictionary/Dictionary.h"
#include "fuzz/FuzzInput.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void setUpImportConfigOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        fuzzinput::returnFromFatal({Dictionary::kReportSource, Dictionary::kUnclosedBraceReportLine});
        Dictionary::setFileOpener([](const String&, std::int32_t) -> File* { return nullptr; });
        return true;
    }();
    (void)done;
}

void readValues(const String& box, const String& foot, const String& material) {
    Integer3 size(1, 2, 3);
    if (configvalues::readInteger3(box, size)) {
        String again;
        again.format("Integer3(%d,%d,%d)", static_cast<int>(size.x), static_cast<int>(size.y),
                     static_cast<int>(size.z));
        Integer3 back;
        require(configvalues::readInteger3(again, back) && back == size);
    } else {
        require(size == Integer3(1, 2, 3));
    }
    Point point(4, 5);
    if (configvalues::readPoint(foot, point)) {
        String again;
        again.format("Point(%d,%d)", static_cast<int>(point.x), static_cast<int>(point.y));
        Point back;
        require(configvalues::readPoint(again, back) && back == point);
    } else {
        require(point == Point(4, 5));
    }
    String name;
    if (configvalues::readName(material, name)) require(name.length() > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpImportConfigOnce();
    std::vector<char> text(data, data + size);
    text.push_back('\0');

    Dictionary config;
    config.parse(text.data(), "fuzz");
    readValues(config.Find("bounding_box_size"), config.Find("foot_position"), config.Find("material"));

    const String whole(text.data());
    readValues(whole, whole, whole);
    return 0;
}
