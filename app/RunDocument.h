// A run saved with --json as --compare reads it: the file checked to the last key before
// any of it is believed, and what it says of each slot.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bench/SlotTable.h"

namespace quendle {

constexpr int RunSlots = SlotCount;  // every run lists the whole table
constexpr const char* ProgramName = "New Quendle";

enum class RunStatus { Empty, Measured, NotAvailable, BadBoy };

// The name a run gives the status: "measured", "empty", "n/a" or "bad boy".
const char* StatusName(RunStatus status);

// What a run says of a measured slot's steady figure.
struct SteadyRun {
    std::uint64_t Tsc, Chain, Core;
    bool HasCore;
    bool Quiet;
    double Contention, Uncertainty, CoreUncertainty;
    bool FollowsLoadStores = false;  // older runs do not say
};

struct SlotRun {
    bool Listed;
    RunStatus Status;
    std::string Label;
    SteadyRun Steady;
};

struct RunDocument {
    std::string Name, Date, Os, Cpu;
    bool CoreCycles;
    std::array<SlotRun, RunSlots + 1> Slots;  // by number; 0 unused
    double LoadStoresFastest = 0.0;            // 0: not timed, or a run that does not say
};

// The document in name; the reason, after the file's name, when it is none to compare: in
// printable form, whatever of the file it quotes.
std::string ReadRunDocument(const char* name, RunDocument& run);

}  // namespace quendle
