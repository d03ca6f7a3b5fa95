#pragma once
// The links of the build's libraries as CMake resolved them, written by the
// build (LayerLinks.cmake): each library's folder and what it links.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

/// A library as CMake reports it.
struct ReportedTarget {
    std::string name;
    /// Its folder from the source root, "" for the root itself.
    std::string folder;
    /// What it links, as CMake resolved it: targets, and any other library or flag.
    std::vector<std::string> links;
};

/// The libraries of a report's text, "<target>\t<folder>\t<link;...>" a
/// line; false, with the line and the reason, for text that is not one.
bool parseLinkReport(std::string_view text, std::vector<ReportedTarget>& targets, std::string& error);

/// The same, read from the file the build wrote.
bool readLinkReport(const std::filesystem::path& file, std::vector<ReportedTarget>& targets, std::string& error);

}  // namespace layers
