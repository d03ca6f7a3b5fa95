/*
 * Keeps the named filters in one function-local deque that Filter::insert, Filter::find and
 * FilterManager share. create() copies the static table into it row by row and then sets the
 * parameters of the two filters that need them, so lookups of the standard names succeed only
 * after it. Appending to a deque leaves the existing records where they are, which is why pointers
 * handed out by find stay good until destroy() clears it.
 */
#include "engine/image/FilterManager.h"

#include "engine/report/ErrorReporter.h"

namespace {

struct FilterEntry {
    const char* name;
    float support;
    std::uint8_t alwaysWindowed;
    std::uint8_t interpolating;
    std::uint8_t bounded;
    FilterKernel kernel;
    FilterParameterSetter setter;
    FilterParameterPrinter printer;
};

// Row order becomes registry order and the order of describe(). "point" shares the box kernel and
// differs from "box" only in its support of 0. bounded is 0 on the rows whose kernel dips below 0,
// such as catrom.
const FilterEntry kStandardFilters[] = {
    {"point", 0.0f, 0, 1, 1, filterkernels::box, nullptr, nullptr},
    {"box", 0.5f, 0, 1, 1, filterkernels::box, nullptr, nullptr},
    {"triangle", 1.0f, 0, 1, 1, filterkernels::triangle, nullptr, nullptr},
    {"quadratic", 1.5f, 0, 0, 1, filterkernels::quadratic, nullptr, nullptr},
    {"cubic", 2.0f, 0, 0, 1, filterkernels::cubic, nullptr, nullptr},
    {"catrom", 2.0f, 0, 1, 0, filterkernels::catrom, nullptr, nullptr},
    {"mitchell", 2.0f, 0, 0, 0, filterkernels::mitchell, filterkernels::setMitchell, filterkernels::printMitchell},
    {"gaussian", 1.25f, 0, 0, 1, filterkernels::gaussian, nullptr, nullptr},
    {"sinc", 4.0f, 1, 1, 0, filterkernels::sinc, nullptr, nullptr},
    {"bessel", 3.2383f, 1, 0, 0, filterkernels::bessel, nullptr, nullptr},
    {"hanning", 1.0f, 0, 1, 1, filterkernels::hanning, nullptr, nullptr},
    {"hamming", 1.0f, 0, 1, 1, filterkernels::hamming, nullptr, nullptr},
    {"blackman", 1.0f, 0, 1, 1, filterkernels::blackman, nullptr, nullptr},
    {"kaiser", 1.0f, 0, 1, 1, filterkernels::kaiser, filterkernels::setKaiser, filterkernels::printKaiser},
};

/// The registered record of that name, writable (parameters are set in place).
Filter* findWritable(std::deque<Filter>& filters, const String& name) {
    for (Filter& f : filters)
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace

bool FilterManager::created_ = false;

std::deque<Filter>& FilterManager::registry() {
    // Built on first use, so no static initialisation order matters.
    static std::deque<Filter> filters;
    return filters;
}

// A second call without destroy() adds no filters: each insert is refused with a warning, and the
// two parameter blocks are made again with their standard values.
bool FilterManager::create() {
    created_ = true;
    registerFilters();
    return true;
}

void FilterManager::destroy() {
    // Pointers from Filter::find are dead after this, while Filter copies held elsewhere keep
    // their parameter blocks through the shared_ptr.
    registry().clear();
    created_ = false;
}

void FilterManager::resetForTests() { destroy(); }

void FilterManager::registerFilters() {
    for (const FilterEntry& e : kStandardFilters) {
        Filter f;
        f.name = e.name;
        f.support = e.support;
        f.scale = 1.0f;
        f.alwaysWindowed = e.alwaysWindowed;
        f.interpolating = e.interpolating;
        f.bounded = e.bounded;
        f.kernel = e.kernel;
        f.parameterSetter = e.setter;
        f.parameterPrinter = e.printer;
        Filter::insert(f);
    }
    // Has to follow the loop and work on the registered records, because insert stored copies of
    // f. Without a block the mitchell kernel gives 0 everywhere. The kaiser setter ignores its
    // second value.
    if (Filter* f = findWritable(registry(), String("mitchell"))) f->setParameters(0.33333334f, 0.33333334f);
    if (Filter* f = findWritable(registry(), String("kaiser"))) f->setParameters(6.5f, 0.0f);
}

String FilterManager::describe() {
    String text;
    for (const Filter& f : registry()) {
        String line;
        // For bessel this gives the name padded to nine characters, two spaces and "3.24(always
        // windowed)".
        line.format("%-9s  %4.2f%s\n", f.name.c_str(), static_cast<double>(f.support),
                    f.alwaysWindowed != 0 ? "(always windowed)" : "");
        text.append(line);
        if (f.parameterPrinter != nullptr) {
            text.append(String("    "));
            text.append(f.describeParameters());
            text.append(String("\n"));
        }
    }
    return text;
}

bool Filter::insert(const Filter& filter) {
    std::deque<Filter>& filters = FilterManager::registry();
    // Keeps names unique, so the first match a lookup finds is also the only one.
    if (findWritable(filters, filter.name) != nullptr) {
        reportWarning("image/FilterManager", __LINE__, "Filter::insert - there's already a filter called %s",
                      filter.name.c_str());
        return false;
    }
    filters.push_back(filter);
    return true;
}

const Filter* Filter::find(const String& name) { return findWritable(FilterManager::registry(), name); }
