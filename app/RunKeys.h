// The key names of a run saved with --json, each spelled once: the writer (app/Batch.cpp),
// the reader (app/RunDocument.cpp) and the comparison's own document (app/CompareJson.cpp)
// take them from here.
#pragma once

namespace quendle::keys {

// The run.
inline constexpr char Program[] = "program";
inline constexpr char Version[] = "version";
// The reader refuses a run that lacks this key, os, cpu, core_cycles or slots, or gives one the
// wrong kind.
inline constexpr char Date[] = "date";
inline constexpr char Os[] = "os";
inline constexpr char Cpu[] = "cpu";
inline constexpr char CpuLevel[] = "cpu_level";
inline constexpr char TscHz[] = "tsc_hz";
// In a run this is true or false, not a count.
inline constexpr char CoreCycles[] = "core_cycles";
inline constexpr char WarmUp[] = "warm_up";
inline constexpr char Settled[] = "settled";
inline constexpr char Steps[] = "steps";
inline constexpr char Features[] = "features";
inline constexpr char SteadyMs[] = "steady_ms";
inline constexpr char Search[] = "search";
inline constexpr char BudgetMs[] = "budget_ms";
inline constexpr char Bound[] = "bound";
inline constexpr char MeasurementMs[] = "measurement_ms";
inline constexpr char Measurements[] = "measurements";
inline constexpr char Ended[] = "ended";
inline constexpr char Processors[] = "processors";
// The reader lets a run lack this object and then keeps 0 for the load-store steps.
inline constexpr char Rounds[] = "rounds";
inline constexpr char HighPriority[] = "high_priority";
inline constexpr char Count[] = "count";
inline constexpr char WideAdds[] = "wide_adds";
inline constexpr char CyclesPerStore[] = "cycles_per_store";
inline constexpr char LoadStores[] = "load_stores";
// Read from inside rounds; null counts as absent.
inline constexpr char LoadStoresFastest[] = "load_stores_fastest";
// One entry for each slot of the table, empty ones too; a shorter or longer list is refused.
inline constexpr char Slots[] = "slots";

// A slot.
inline constexpr char Number[] = "number";
// Needed as text in every entry, whatever its status.
inline constexpr char Label[] = "label";
inline constexpr char Size[] = "size";
// Holds one of the four status names at the end of this header, matched letter for letter.
inline constexpr char Status[] = "status";
inline constexpr char Readings[] = "readings";
// Needed only where the status is measured.
inline constexpr char Steady[] = "steady";
// May be absent or null; otherwise an object that needs file, symbol and mod_64.
inline constexpr char Routine[] = "routine";
inline constexpr char File[] = "file";
inline constexpr char Symbol[] = "symbol";
inline constexpr char Mod64[] = "mod_64";

// A slot's steady figure and its search.
inline constexpr char Tsc[] = "tsc";
// May be absent or null; where it is given, core_uncertainty must be there too.
inline constexpr char Core[] = "core";
inline constexpr char Chain[] = "chain";
inline constexpr char Quiet[] = "quiet";  // also the rounds' count of quiet ones
inline constexpr char Contention[] = "contention";
inline constexpr char QuietShare[] = "quiet_share";
inline constexpr char Uncertainty[] = "uncertainty";
inline constexpr char CoreUncertainty[] = "core_uncertainty";
inline constexpr char CallsPerBatch[] = "calls_per_batch";
inline constexpr char Batches[] = "batches";
inline constexpr char Blocks[] = "blocks";
inline constexpr char QuietIn[] = "quiet_in";
inline constexpr char Agreeing[] = "agreeing";
inline constexpr char Chosen[] = "chosen";
inline constexpr char FollowsLoadStores[] = "follows_load_stores";

// A slot's status.
inline constexpr char Measured[] = "measured";
// Also what StatusName falls back to.
inline constexpr char Empty[] = "empty";
inline constexpr char NotAvailable[] = "n/a";
inline constexpr char BadBoy[] = "bad boy";

}  // namespace quendle::keys
