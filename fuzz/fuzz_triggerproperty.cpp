// Trigger property records from outside bytes: a class name and an "<esh>"
// block, one after another until the input ends. Every property read writes
// back as it reads, and its deep copy writes the same bytes; its description
// builds and, for a condition, its test runs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "fuzz/TriggerFuzzProperties.h"

namespace {

using fuzzinput::inputOver;

String written(TriggerProperty& property) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!writeTriggerProperty(out, property)) __builtin_trap();
    return file->text();
}

void checkRoundTrip(TriggerProperty& property) {
    const String once = written(property);
    Ref<RamFile> file;
    BIStream in = inputOver(file, once.c_str(), once.length());
    std::unique_ptr<TriggerProperty> again(readTriggerProperty(in));
    if (!again || !triggerfuzz::sameBytes(once, written(*again))) __builtin_trap();
    std::unique_ptr<TriggerProperty> copy(cloneTriggerProperty(property));
    if (!copy || !triggerfuzz::sameBytes(once, written(*copy))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    triggerfuzz::setUpTarget();

    Ref<RamFile> file;
    BIStream in = inputOver(file, data, size);
    while (!in.failed() && in.bytesLeft() > 0) {
        const std::int32_t before = in.tell();
        std::unique_ptr<TriggerProperty> property(readTriggerProperty(in));
        if (property && !in.failed()) {
            checkRoundTrip(*property);
            // Whatever a file gave the fields, the texts build and a condition tests.
            property->getDescription();
            if (!property->isAction()) property->test();
        }
        if (in.tell() <= before) break;
    }
    return 0;
}
