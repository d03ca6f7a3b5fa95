// Writes seed inputs for fuzz_campaigntable: a table with every key, one with
// bad entries of each kind, and one with an unclosed block.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

// Holds the tables as raw strings, so the quotes that keep a semicolon-separated record together
// need no escapes. In a force, the first record has six fields and describes the force, and the
// records after it have three fields, one per template.
bool write(const std::string& folder) {
    const std::string whole =
        R"(cores = { "missions/a.mis;Alpha;60;uncovered;false" "missions/b.mis;Bunker;20;visited" }
specials = { "missions/s.mis;Wreck;40;true;true" }
forces = {
    { "wolves;critter;1;3;true;W" "entities/wolf.ent;2;10" "entities/cub.ent;1;4" }
    { "bandits;bad;2;5;false;B" "entities/bandit.ent;3;6" }
}
landscapes = { missions/forest.mis missions/desert.mis }
prefabs = { hut tower }
quarterMaster = { "t1;3;entities/ammo.ent" }
recruitsPool = { "r1;add;entities/recruit.ent" }
)";
    // The records go wrong in different ways: "b.mis;B;x;Visited;yes" has a letter where the good
    // table has a number, "short;bad;1" has three fields of six and no templates, and "t2;1" lacks
    // its last field.
    const std::string bad = R"(cores = { "a.mis;A;999" "b.mis;B;x;Visited;yes" }
specials = { "s;S" "s2.mis;S2;7;false;false" }
forces = { { "short;bad;1" } { "x;odd;y;0;true;K" "t.ent;1" } { "w;good;0;1;true;G" "t.ent;z;0" "u.ent;1;q" } }
quarterMaster = { "t;many;i" "t2;1" }
recruitsPool = { "r;add" }
)";
    // The unclosed text opens two braces and closes neither, so it ends inside both the force and
    // the list around it.
    const std::vector<seedwriter::Seed> seeds{
        {"whole.txt", whole},
        {"bad.txt", bad},
        {"unclosed.txt", "forces = { { \"w;good;1;2;true;G\" \"t.ent;1;1\" "},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
