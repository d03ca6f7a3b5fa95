// Writes seed scripts for fuzz_loopback into the folder given: a local game's
// usual traffic, short messages, leaving and rejoining, a closing host, a
// wrong password, identifiers of other kinds and replaced transports.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

// The script's steps (see fuzz_loopback.cpp).
enum Op : char {
    // These values go into the script as the step byte itself, so renumbering them changes what
    // every seed means.
    ClientSends = 0,
    HostSends = 1,
    HostSendsTo = 2,
    HostPolls = 3,
    ClientPolls = 4,
    JoinOrLeave = 5,
    HostToggles = 6,
    NewClientTransport = 7
};
// The steps 0 to 7 leave the high bit free, so it can be or-ed into a step byte: JoinOrLeave
// becomes 0x85.
constexpr char kAlternate = static_cast<char>(0x80);

// Puts one length byte between the step and its text, so "ab" sent by the client gives 00 02 61
// 62. A text above 255 bytes would not fit that length.
std::string send(Op op, const std::string& bytes) { return std::string(1, op) + char(bytes.size()) + bytes; }

// The id has no length byte of its own; the callers here pass exactly four bytes.
std::string sendTo(const std::string& id, const std::string& bytes) {
    return std::string(1, HostSendsTo) + id + char(bytes.size()) + bytes;
}

// Building from a list keeps steps of value 0, which a C string would end at.
std::string ops(std::initializer_list<char> steps) { return std::string(steps); }

bool writeAll(const std::string& folder) {
    const std::string join = ops({JoinOrLeave});
    const std::string polls = ops({HostPolls, ClientPolls});
    seedwriter::SeedBytes noise(45);
    std::string noisy;
    // These bytes skip the helpers above, so nothing makes a length byte agree with what follows
    // it.
    for (int i = 0; i < 600; ++i) noisy += static_cast<char>(noise.next());
    // The ids in other_kinds are given with an explicit length of 4, since a plain literal would
    // stop at its first NUL and keep one byte.
    const std::vector<seedwriter::Seed> seeds = {
        {"game", join + send(ClientSends, "hello") + polls + send(HostSends, "frame 1") + polls},
        {"early_message", join + send(ClientSends, "before the join") + polls},
        {"short_messages", join + send(ClientSends, "") + send(ClientSends, "a") + send(ClientSends, "ab") +
                               send(ClientSends, "abc") + send(ClientSends, "abcd") + send(HostSends, "xyz") + polls},
        {"leave_and_rejoin", join + send(ClientSends, "one!") + join + join + send(ClientSends, "two!") + polls},
        {"host_closes", join + polls + ops({HostToggles}) + polls + send(ClientSends, "late") + ops({HostToggles}) +
                            send(ClientSends, "stale") + polls + join + join + polls},
        {"wrong_password", ops({static_cast<char>(JoinOrLeave | kAlternate)}) + polls + join + polls},
        {"other_kinds", join + polls + sendTo(std::string("\x01\x00\x00\x01", 4), "to loopback") +
                            sendTo(std::string("\x01\x00\x00\x02", 4), "to other kind") +
                            sendTo(std::string(4, '\0'), "to all") + polls},
        {"new_transports", join + send(ClientSends, "queued") +
                               ops({static_cast<char>(NewClientTransport | kAlternate)}) + polls +
                               ops({NewClientTransport}) + join + polls},
        {"noise", noisy},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
