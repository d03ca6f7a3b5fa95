#pragma once
// The filter registry: the catalogue of named resampling kernels that
// Image32::resample looks up. The application fills it with create() right
// after the image format manager and empties it with destroy().

#include <cstddef>
#include <deque>

#include "engine/image/Filter.h"
#include "engine/string/String.h"

class FilterManager {
public:
    /// Registers the standard filters; true.
    static bool create();
    /// Empties the registry, freeing every parameter block.
    static void destroy();
    static bool isCreated() { return created_; }

    /// Inserts the fourteen standard filters in their fixed order, then sets
    /// the "mitchell" (B = C = 1/3) and "kaiser" (a = 6.5) parameters.
    static void registerFilters();
    /// One line per filter: name, support, "(always windowed)" when so, and
    /// the parameter text on a line of its own for filters that have one.
    static String describe();

    /// The registered filters in registration order; the records keep their
    /// addresses until the registry is emptied.
    static const std::deque<Filter>& filters() { return registry(); }
    static std::size_t count() { return registry().size(); }

    /// Empties the registry and clears the created mark.
    static void resetForTests();

private:
    friend struct Filter;
    static std::deque<Filter>& registry();
    static bool created_;
};
