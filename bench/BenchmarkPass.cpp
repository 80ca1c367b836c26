/*
 * Runs each slot of a table up to RunsPerSlot times and draws its label, code size and answers as
 * one row of the console. The same answers go into PassResults, and ReportRowCount grows with the
 * filled slots, so both describe the latest pass only. The count cell and the text buffers are
 * shared statics, so passes must not overlap.
 */
#include <cstdio>
#include <cstring>

#include "bench/NumberFormat.h"
#include "bench/SlotTable.h"
#include "screen/Console.h"

namespace quendle {

std::uint32_t ReportRowCount = ReportRowsAtStart;
std::array<SlotResults, SlotCount> PassResults{};

namespace {
std::uint32_t CycleCell = 0;
// Ten digits of 4294967295 and the terminating zero.
std::array<char, 11> DecimalText{};

constexpr char NotAvailableText[] = "N/A";
constexpr char BadBoyText[] = "Bad Boy";
}  // namespace

extern "C" std::uint32_t EmptySlotEntry(std::uint32_t*) { return StatusEmpty; }

void RunBenchmarkPassOver(const SlotTableType& table) {
    SetTextColor(14, 1);
    // Counted afresh by every pass, so a second pass leaves the same count as the first.
    ReportRowCount = ReportRowsAtStart;
    for (int s = 1; s <= SlotCount; ++s) {
        const BenchSlot& slot = table[static_cast<std::size_t>(s - 1)];
        const int row = SlotRow(s);
        PutText(LabelColumn, row, slot.Label, static_cast<std::uint32_t>(std::strlen(slot.Label)));
        // A routine from a library may come without a size: a blank, not a size of 0.
        const bool sizeKnown = slot.ProcSize != 0 || slot.Code == nullptr;
        // Two rows per slot that has a size or code, whatever its runs answer: three such slots
        // add 6.
        if (slot.ProcSize != 0 || slot.Code != nullptr) ReportRowCount += 2;
        char sizeText[11];
        const int sizeLength = std::snprintf(sizeText, sizeof sizeText, "%u", slot.ProcSize);
        if (sizeKnown) PutText(ProcSizeColumn, row, sizeText, static_cast<std::uint32_t>(sizeLength));

        SlotResults& results = PassResults[static_cast<std::size_t>(s - 1)];
        // Cleared before the runs, so a slot that stops early keeps no answers of an earlier pass.
        results = {0, {StatusEmpty, StatusEmpty, StatusEmpty, StatusEmpty}, {}};
        int column = 36;
        for (std::uint32_t k = 1; k <= RunsPerSlot; ++k) {
            const char* text = nullptr;
            int length = 0;
            const auto status = static_cast<SlotStatus>(slot.Entry(&CycleCell) & 3u);
            // The first empty answer ends the slot; Answers then counts the runs before it.
            if (status == StatusEmpty) break;
            results.Status[results.Answers] = status;
            // CycleCell may still hold an earlier run's count, so it is read only after a measured
            // answer.
            if (status == StatusMeasured) results.Count[results.Answers] = CycleCell;
            ++results.Answers;
            switch (status) {
            case StatusMeasured:
                std::snprintf(DecimalText.data(), DecimalText.size(), "%u", CycleCell);
                length = GroupedLength(DecimalText.data(), FormatCount(DecimalText.data()));
                text = GroupedText.data();
                break;
            case StatusNotAvailable:
                text = NotAvailableText;
                length = 3;
                break;
            default:
                text = BadBoyText;
                length = 7;
                break;
            }
            // Stepped before drawing, so the first answer stands at 36 + ResultColumnStep.
            column += ResultColumnStep;
            PutText(column, row, text, static_cast<std::uint32_t>(length));
        }
    }
}

void RunBenchmarkPass() { RunBenchmarkPassOver(PassSlotTable); }

}  // namespace quendle
