#pragma once
// The key tables of the player's guide (docs/playing.md), as the tests that
// hold the program to them read them.

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace guidetables {

/// Where the guide keeps the two tables: the rows under these headings.
constexpr const char* kTitleMenuHeading = "## The title menu";
constexpr const char* kBindingsHeading = "## Keys in a mission";

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The text between the first pair of backticks of a table cell, or "".
inline std::string codeIn(const std::string& cell) {
    const std::size_t open = cell.find('`');
    if (open == std::string::npos) return std::string();
    const std::size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) return std::string();
    return cell.substr(open + 1, close - open - 1);
}

inline std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    // A leading "|" opens the row; every later one ends a cell.
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

/// The table rows between a heading of the guide and the next heading, as (key, second cell's code).
inline std::vector<std::pair<std::string, std::string>> rowsUnder(const std::string& guide,
                                                                  const std::string& heading) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream lines(guide);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        // Any heading ends the table, a subsection's too.
        if (line.rfind("#", 0) == 0) {
            inside = line.rfind(heading, 0) == 0;
            continue;
        }
        if (!inside || line.rfind("|", 0) != 0) continue;
        const std::vector<std::string> cells = cellsOf(line);
        if (cells.empty()) continue;
        const std::string key = codeIn(cells[0]);
        if (key.empty()) continue;  // the header and rule rows
        rows.emplace_back(key, cells.size() > 1 ? codeIn(cells[1]) : std::string());
    }
    return rows;
}

}  // namespace guidetables
