#pragma once
// What the rule tests share: a World with a character whose attributes the
// test sets, seeds that make the World's generator give chosen percentiles,
// and byte helpers for the stored forms.

#include <cstdint>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"

namespace rulestest {

/// An entity whose attributes are the test's.
class Character : public Entity {
public:
    static Character* create() {
        auto* c = new Character();
        c->initDefaults();
        if (!theWorld->registerEntity(c)) {
            delete c;
            return nullptr;
        }
        return c;
    }
    const Attributes& getAttributes() override { return attributes; }
    bool isActor() override { return true; }
    String getRaceType() override { return raceType; }
    std::int32_t getLevelFromExperience() override { return level; }
    bool gainExperience(std::int32_t amount) override {
        gained += amount;
        return true;
    }
    Attributes attributes;
    std::int64_t gained = 0;
    String raceType;
    std::int32_t level = 1;
};

/// The starter rule tables in the rule-table record for a scope.
class ScopedRuleTables {
public:
    ScopedRuleTables() {
        Dictionary ai;
        Dictionary races;
        ai.parse(starterAiTableText(), String("aitable"));
        races.parse(starterRaceTableText(), String("races"));
        gameData().readAiTable(ai);
        gameData().readRaceTables(races);
    }
    ~ScopedRuleTables() { gameData().resetForTests(); }
    ScopedRuleTables(const ScopedRuleTables&) = delete;
    ScopedRuleTables& operator=(const ScopedRuleTables&) = delete;
};

/// The seed before one step of the generator that leads to seedAfter.
inline std::uint32_t seedBefore(std::uint32_t seedAfter) {
    std::uint32_t inverse = 214013u;  // Newton's iteration for the inverse modulo 2^32.
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    return (seedAfter - 2531011u) * inverse;
}

inline std::uint32_t step(std::uint32_t seed) { return seed * 214013u + 2531011u; }
inline int drawAfter(std::uint32_t seed) { return static_cast<int>((step(seed) >> 16) & 0x7FFFu); }

/// A seed whose next draws give the percentiles (1..100, draw % 100 + 1) in order.
inline std::uint32_t seedForPercentiles(std::initializer_list<int> wanted) {
    const int first = *wanted.begin();
    for (std::uint32_t k = 0; k < 327; ++k) {
        for (std::uint32_t low = 0; low < 65536; ++low) {
            const std::uint32_t after = ((static_cast<std::uint32_t>(first - 1) + 100u * k) << 16) | low;
            std::uint32_t seed = after;
            bool all = true;
            for (auto it = wanted.begin() + 1; it != wanted.end() && all; ++it) {
                all = drawAfter(seed) % 100 + 1 == *it;
                seed = step(seed);
            }
            if (all) return seedBefore(after);
        }
    }
    ADD_FAILURE() << "no seed gives those percentiles";
    return 0;
}

/// How many draws turned the seed from before into after (up to a limit).
inline int drawsBetween(std::uint32_t before, std::uint32_t after, int limit = 64) {
    for (int n = 0; n <= limit; ++n) {
        if (before == after) return n;
        before = step(before);
    }
    return -1;
}

template <typename Write>
std::string bytesOf(Write write) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// A binary stream over a copy of the bytes.
struct Reader {
    explicit Reader(const std::string& bytes) : bytes(bytes), file(makeRef<RamFile>()) {
        file->openReadOnly(this->bytes.data(), static_cast<std::int32_t>(this->bytes.size()));
        in = BIStream(true, file.get());
        in.seek(0);
    }
    std::string bytes;
    Ref<RamFile> file;
    BIStream in;
};

}  // namespace rulestest
