/*
 * Builds the plain-text table that sets two benchmark runs side by side. ComparisonText adds its
 * pieces in reading order: the clock and why it was taken, a header for each run, one row per
 * compared slot, the notes those rows gave rise to, and the fixed footnotes. Ratios, limits and
 * verdicts arrive already worked out in the rows and are just formatted here. Labels, names and OS
 * and CPU lines pass through Printable and a column limit on their way in, so control characters
 * in a run cannot disturb the layout.
 */
#include "app/CompareWriters.h"

#include <array>
#include <cstdio>

#include "app/ColouredOutput.h"
#include "app/PrintableText.h"

namespace quendle {

namespace {

// A table row takes 75 of these columns before the verdict: 4+2+30+1+9+1+9+1+8+1+7+2. That leaves
// 15 for the verdict's name, so widening a column takes room from it.
constexpr std::size_t LineWidth = 90;
constexpr std::size_t LabelWidth = 30;  // "Here can be your advertisement"

// At most width columns of the text in printable form, cut with "..." where it is longer:
// whatever a run's file holds, the table shows it and stays in its columns.
std::string Clip(const std::string& text, std::size_t width) { return ClipToWidth(Printable(text), width); }

// Any text of a run, made printable, in its column.
std::string TextRight(const std::string& text, std::size_t width) { return PadRight(Printable(text), width); }
// PadLeft puts the blanks before the text, so figures end at the same column: the name tells where
// the blanks go, not how the text is aligned.
std::string TextLeft(const std::string& text, std::size_t width) { return PadLeft(Printable(text), width); }

// The line break is added after clipping; inside the text Printable would turn it into ^J.
std::string Line(const std::string& text) { return Clip(text, LineWidth) + "\n"; }

// A figure the run did not find quiet carries a mark.
std::string FigureText(const SlotRun& slot, Clock clock) {
    // Each text ends in one column kept for the mark, so that digits stay aligned: 120 shows as
    // "120 " from a quiet run and "120*" otherwise.
    switch (slot.Status) {
    case RunStatus::Measured:
        // A slot can be measured and still lack a figure in the clock asked for.
        if (!HasFigure(slot.Steady, clock)) return "no core ";
        return std::to_string(FigureOf(slot.Steady, clock)) + (slot.Steady.Quiet ? " " : "*");
    case RunStatus::NotAvailable: return "n/a ";
    case RunStatus::BadBoy: return "bad boy ";
    case RunStatus::Empty: break;
    }
    return "- ";
}

std::string Fixed(double value, const char* format) {
    std::array<char, 32> text{};
    // The format must take exactly one double: 1.0344 with "%.3f" gives "1.034". Longer results
    // are cut to 31 characters.
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

std::string TableRow(const std::string& number, const std::string& label, const std::string& old,
                     const std::string& now, const std::string& ratio, const std::string& limit) {
    return TextLeft(number, 4) + "  " + TextRight(label, LabelWidth) + " " + TextLeft(old, 9) + " " + TextLeft(now, 9) +
           " " + TextLeft(ratio, 8) + " " + TextLeft(limit, 7) + "  ";
}

std::string RunHeader(const char* which, const RunDocument& run) {
    return Line(std::string(which) + "  " + run.Date + "  " + run.Name) + Line("     OS  : " + run.Os) +
           Line("     CPU : " + run.Cpu);
}

std::string TwoDigits(int number) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%02d", number);
    return text.data();
}

// Which clock, and for the add chain which run lacks core cycles.
std::string ClockNote(const ClockChoice& clock) {
    if (clock.Chosen == Clock::Core) return "(counted by the processor's counter in both runs)";
    // The gap's slot is named only where the run has a counter; without one, no single slot is the
    // cause.
    const auto lacking = [](const char* which, const CoreGap& gap) {
        return std::string("the ") + which + " run has no core " +
               (gap.NoCounter ? std::string("counter") : "cycles for slot " + TwoDigits(gap.Slot));
    };
    std::string why;
    // A run that lacks nothing leaves the other as the cause. The last case also covers one run
    // without a counter beside one that has a counter but misses a slot.
    if (!Lacks(clock.New)) why = lacking("old", clock.Old);
    else if (!Lacks(clock.Old)) why = lacking("new", clock.New);
    else if (clock.Old.NoCounter && clock.New.NoCounter) why = "neither run has a core counter";
    else why = "neither run has core cycles for every slot";
    return "(timed by a chain of dependent adds: " + why + ")";
}

// Every rule of the verdict, as the table's footnote.
constexpr std::array<const char*, 10> VerdictRules{
    "*: the run found no quiet stretch for this routine (man quendle: THE STEADY FIGURE):",
    "   its figure is only an estimate, and its row says unsure (noisy).",
    "faster, slower: both runs quiet, and New/Old beyond 1 +/- Limit; same within it.",
    "   Limit: the larger of 2 % (core counter) or 3 % (add chain) and 3 times the two",
    "   runs' uncertainties combined. A Limit of 100 % or more bounds nothing: unsure (noisy).",
    "   New/Old - (an old figure of 0) lies beyond any Limit: slower; same where both are 0.",
    "unsure (shift): beyond the limit, but on the same CPU the other quiet slots moved as",
    "   far (their median New/Old): the machine changed, not this routine. Or the routine",
    "   follows the load-store steps and their fastest differs over 3 %: the core was shared.",
    "n/a, bad boy: in either run; only old, only new: measured in one run only.",
};

}  // namespace

// Both Old and New of a row must point to a slot, even for a routine measured in one run only, as
// they are read without a test.
std::string ComparisonText(const RunDocument& old, const RunDocument& now, const ClockChoice& choice,
                           const std::vector<ComparedSlot>& rows, bool colour) {
    const Clock clock = choice.Chosen;
    std::string text = Line("New Quendle: two runs compared, steady figures in core cycles per call") +
                       Line(ClockNote(choice));
    text += RunHeader("Old", old) + RunHeader("New", now) + "\n";
    if (rows.empty()) return text + Line("Neither run has a routine in any slot.");
    text += TableRow("Slot", "Routine", "Old ", "New ", "New/Old", "Limit") + "Verdict\n";
    // Gathered during the loop and added after it, so that the table's rows stay together.
    std::string notes;
    for (const ComparedSlot& row : rows) {
        const std::string number = TwoDigits(row.Number);
        // Blank where the row was not tested, "-" where it was but has no known ratio.
        const std::string ratio = !row.Tested ? "" : row.RatioKnown ? Fixed(row.Ratio, "%.3f") : "-";
        // Limit is a fraction: 0.02 shows as "2.0 %".
        const std::string limit = row.Tested ? Fixed(100.0 * row.Limit, "%.1f %%") : "";
        text += TableRow(number, ShownLabel(row), FigureText(*row.Old, clock), FigureText(*row.New, clock),
                         ratio, limit);
        const char* paint = !colour ? nullptr
                            : row.Outcome == Verdict::Faster ? FasterEscape
                            : row.Outcome == Verdict::Slower ? SlowerEscape
                                                             : nullptr;
        // The verdict does not go through Line: Printable would show the escape character as ^[
        // and the colour would be lost.
        text += paint != nullptr ? std::string(paint) + NameOf(row.Outcome) + PlainEscape : NameOf(row.Outcome);
        text += "\n";
        if (row.Old->Listed && row.New->Listed && row.Old->Status != RunStatus::Empty &&
            row.New->Status != RunStatus::Empty && row.Old->Label != row.New->Label)
            notes += Line("Slot " + number + " held \"" + row.Old->Label + "\" in the old run.");
        if (row.OldNumber != 0 && row.OldNumber != row.Number)
            notes += Line("Slot " + number + " was slot " + TwoDigits(row.OldNumber) + " in the old run.");
        // The shared core is tested first, so a row gets this note or the one about a shift, not
        // both.
        if (row.CoreShared)
            notes += Line("Slot " + number + ": the load-store steps ran at best " + Fixed(old.LoadStoresFastest, "%.0f") +
                          " and " + Fixed(now.LoadStoresFastest, "%.0f") + ": the core was shared.");
        else if (row.Outcome == Verdict::UnsureShift)
            notes += Line("Slot " + number + ": the other quiet slots moved by " +
                          Fixed(row.Shift, "%.3f") + " as well.");
    }
    text += notes;
    text += "\n";
    for (const char* rule : VerdictRules) text += Line(rule);
    return text;
}

}  // namespace quendle
