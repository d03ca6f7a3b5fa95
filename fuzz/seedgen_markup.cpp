// Writes seed inputs for fuzz_markup into the folder given: the width, line
// limit and scroll bytes, then marked-up pieces separated by the byte 1 —
// every tag, escapes, plain runs, tabs, justification, images, long words,
// line feeds, pieces that continue a line or cut a tag in two, and a long
// line made only of tags appended a few bytes at a time.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

using seedwriter::Seed;

namespace {

std::string seed(int width, int maxLines, int scroll, const std::vector<std::string>& pieces) {
    std::string bytes;
    bytes.push_back(static_cast<char>(width & 0xFF));
    bytes.push_back(static_cast<char>(width >> 8));
    bytes.push_back(static_cast<char>(maxLines));
    bytes.push_back(static_cast<char>(scroll));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) bytes.push_back('\x01');
        bytes += pieces[i];
    }
    return bytes;
}

/// A log made only of tags, appended in pieces that cut them anywhere.
std::vector<std::string> tagPieces() {
    std::string text;
    for (int i = 0; i < 200; ++i) text += (i % 3 == 0) ? "<Cr><Jc>" : (i % 3 == 1) ? "<p+><p->" : "<rgb:1,2,3>~";
    std::vector<std::string> pieces;
    for (std::size_t at = 0, step = 1; at < text.size(); at += step, step = step % 7 + 1) {
        pieces.push_back(text.substr(at, step));
    }
    return pieces;
}

/// The starter help page's text; empty when it cannot be read.
std::string starterHelpText() {
    std::string path = QEL_STARTER_DATA;
    path += "/locale/gui/help.txt";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeAll(const std::string& folder) {
    const std::vector<Seed> seeds{
        {"starter_help", seed(400, 0, 0, {starterHelpText()})},
        {"colours", seed(120, 0, 0,
                         {"<Fy>Name<C-> 12\n<Cg>chat:<Cy> hello <rgb:255,0,0>red <col:-65536>x",
                          "<L>light<D:0.5>dark<Cr><default>plain <Ck><Cb><Cc><Cm><Co><Cw>\n"})},
        {"escapes", seed(80, 0, 0, {"a<<b ~~ ~c <Cx> <Cr <tabwidth> <img:> end~"})},
        {"plain", seed(60, 0, 7, {"<p+><Cr>~x<<y tags shown <p->back <p+>cut", " across <p->pieces\n"})},
        {"tabs", seed(200, 0, 0, {"a\tb<tabwidth:3>\tc<tabwidth:16>\td<tabwidth:-1>\te<Jr>\tf\r\n"})},
        {"justify", seed(61, 0, 0, {"<Jj>aaa bbb ccc ddd eee fff ggg\nx\n<Jc>centred words here\n<Jr>right\n<Jl>"})},
        {"images", seed(40, 0, 0, {"abcde<img:pic>f<img:missing>g<img:pic><img:pic>", "<img:pic"})},
        {"long_words", seed(5, 0, 0, {"abcdefghijklmnopqrstuvwxyz  <Cr>averyveryverylongword"})},
        {"max_lines", seed(50, 3, 40, {"line 1\n", "line 2\n", "line 3\n", "line 4\n", "line 5\n"})},
        {"continued", seed(30, 0, 0, {"one", " two", " three four five", "\n", "   kept spaces"})},
        {"cut_tag", seed(100, 0, 0, {"<C", "r>red<rgb:1", "0,20,30>", "<b+>bold<b-", ">"})},
        {"narrow", seed(4, 0, 0, {"nothing is laid out"})},
        {"wide", seed(699, 2, 255, {"<Jj>wide text with   several spaces  ~h~i~g~h\n\n\n<b+>highlighted"})},
        {"tags_only", seed(300, 0, 0, tagPieces())},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
