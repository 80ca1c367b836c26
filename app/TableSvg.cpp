/*
 * Draws an arranged table as one standalone SVG, built up in a string. TableSvg works out the
 * whole layout first, from the counts of runs and routines down to the page's height, then writes
 * axis, bar groups, legend and notes in that order. A run's row number sets its place in each
 * group and, through ColourOf, its colour, which ties the bars to the legend. Text from the runs
 * is made printable and then escaped by XmlText, while the constant texts are XML already.
 */
#include "app/TableWriters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/PrintableText.h"

namespace quendle {

namespace {

// Sizes in pixels. A column of text is taken as CharWidth wide at the 12 px font, enough
// for the sans-serif faces browsers pick.
constexpr double CharWidth = 7.0;
constexpr double LineHeight = 15.0;
constexpr double Left = 84.0, Right = 24.0, Top = 64.0;
constexpr double PlotHeight = 320.0;
constexpr double MinPlotWidth = 600.0;
constexpr double BarsWidth = 640.0;  // what the bars of all groups share, where they fit
constexpr double MinBar = 3.0, MaxBar = 28.0, BarGap = 1.0;
constexpr double ValueLabelBar = 12.0;  // bars at least this wide carry their figure
// A legend entry: the swatch, the run's name, then its OS and date in grey as far as they go.
constexpr double LegendEntry = 640.0;
constexpr double LegendSwatch = 18.0;
constexpr std::size_t LegendNameColumns = 48;
// Both caps the wrapping of a label and reserves its room in labelsBottom, so the two stay in
// step.
constexpr std::size_t GroupLabelLines = 3;
constexpr std::size_t TitleColumns = 200;  // a bar's tooltip

// Tableau's ten, which stay apart for most eyes; past them hues a golden angle apart.
constexpr std::array<const char*, 10> Palette{"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                                              "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};

// One decimal at most: 84.0 becomes "84" and 12.34 becomes "12.3".
std::string Number(double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f", value);
    std::string shown = text.data();
    if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0) shown.resize(shown.size() - 2);
    return shown;
}

std::string ColourOf(std::size_t run) {
    if (run < Palette.size()) return Palette[run];
    // HSL with saturation 0.55 and lightness 0.5, as RGB.
    const double hue = std::fmod(static_cast<double>(run) * 137.508, 360.0) / 60.0;
    // At lightness 0.5 the chroma equals the saturation. Run 10 has the hue 1375.08 mod 360 =
    // 295.08, or 4.918 sixths, so second is 0.505 and low 0.225, which gives "#ba39c6".
    const double chroma = 0.55, second = chroma * (1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0)), low = 0.5 - chroma / 2;
    std::array<double, 3> rgb{};
    switch (static_cast<int>(hue)) {
    case 0: rgb = {chroma, second, 0}; break;
    case 1: rgb = {second, chroma, 0}; break;
    case 2: rgb = {0, chroma, second}; break;
    case 3: rgb = {0, second, chroma}; break;
    case 4: rgb = {second, 0, chroma}; break;
    default: rgb = {chroma, 0, second}; break;
    }
    std::array<char, 8> text{};
    // v + low lies between 0.225 and 0.775, so a byte takes two hex digits at most and the text
    // with its zero just fills the 8 characters.
    const auto byte = [&](double v) { return static_cast<unsigned>(std::lround((v + low) * 255.0)); };
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
    return text.data();
}

// Printable text as XML character data or an attribute's value: the five characters XML
// gives a meaning escaped, and the two code points it forbids that Printable lets through
// (U+FFFE, U+FFFF) as U+FFFD.
std::string XmlText(const std::string& printable) {
    std::string text;
    for (std::size_t at = 0; at < printable.size(); ++at) {
        const char c = printable[at];
        if (c == '&') text += "&amp;";
        else if (c == '<') text += "&lt;";
        else if (c == '>') text += "&gt;";
        else if (c == '"') text += "&quot;";
        else if (c == '\'') text += "&#39;";
        else if (printable.compare(at, 2, "\xEF\xBF") == 0 && at + 2 < printable.size() &&
                 (printable[at + 2] == '\xBE' || printable[at + 2] == '\xBF')) {
            // The character has three bytes: two are skipped here and the loop's own step takes
            // the third.
            text += "\xEF\xBF\xBD";
            at += 2;
        } else text += c;
    }
    return text;
}

// Clipped before the escaping, so that no entity is cut in two and "&amp;" counts as one column.
std::string Escaped(const std::string& raw, std::size_t columns) { return XmlText(ClipToWidth(Printable(raw), columns)); }

// The axis's top and step: a round step of 1, 2 or 5 times a power of ten, about five
// steps, with room above the highest bar for its figure.
struct Axis {
    double Top, Step;
};

Axis AxisFor(std::uint64_t highest) {
    // A highest figure of 130 gives a top of 149.5 and a wanted step of 29.9; power is 10, and 5
    // times it is the first to reach that, so the step is 50 and the axis ends at 150. With no
    // figures at all, top and step are both 1.
    const double top = std::max(1.0, static_cast<double>(highest) * 1.15);
    const double wanted = top / 5.0;
    // The power of ten by steps, not by log10, which the C library of NT 4.0 lacks; a whole
    // cycle at least.
    double power = 1.0;
    while (power * 10.0 <= wanted) power *= 10.0;
    // Stands where even 5 times power falls short: 420 wants 96.6 with a power of 10, so the step
    // is 100 and the axis ends at 500.
    double step = power * 10.0;
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= wanted) {
            step = factor * power;
            break;
        }
    return {std::ceil(top / step) * step, step};
}

// These go into the SVG as they stand, hence the written-out entity; their count also enters the
// page's height.
constexpr std::array<const char*, 3> ChartNotes{
    "Hatched, and * after the figure: the run found no quiet stretch for the routine;",
    "its figure is only an estimate. N/A: the processor lacks what the routine needs;",
    "Bad Boy: the routine&#39;s words were wrong. No bar and no word: the run has no such routine.",
};

// Stripes of translucent white, laid over a bar through url(#notQuiet) so that its colour still
// shows.
constexpr const char* Pattern =
    "<pattern id=\"notQuiet\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
    "patternTransform=\"rotate(45)\"><rect width=\"3\" height=\"6\" fill=\"#ffffff\" fill-opacity=\"0.7\"/>"
    "</pattern>\n";

}  // namespace

std::string TableSvg(const RunTable& table) {
    // At least one group, because the widths below are divided by it; a table without columns
    // gives an empty plot.
    const std::size_t runs = table.Rows.size(), groups = std::max<std::size_t>(table.Columns.size(), 1);
    // Bars narrow as their number grows: 4 runs of 16 routines get 10 px each, 2 runs of one
    // routine stop at 28, and 64 runs of 16 stay at 3 and widen the plot instead.
    const double bar = std::clamp(std::floor(BarsWidth / static_cast<double>(runs * groups)), MinBar, MaxBar);
    const double groupBars = static_cast<double>(runs) * (bar + BarGap) - BarGap;
    const double groupGap = std::max(16.0, bar * 1.5);
    // With 4 runs of 16 routines a group has 4 * 11 - 1 = 43 px of bars and a gap of 16, so the
    // plot is 944 wide and groupWidth 59.
    const double plotWidth = std::max(MinPlotWidth, static_cast<double>(groups) * (groupBars + groupGap));
    const double width = Left + plotWidth + Right;
    const double groupWidth = plotWidth / static_cast<double>(groups);
    const double plotBottom = Top + PlotHeight;
    const double labelsBottom = plotBottom + 8.0 + LineHeight * GroupLabelLines;
    const std::size_t legendColumns =
        std::max<std::size_t>(1, static_cast<std::size_t>((width - Left - Right) / LegendEntry));
    const double legendEntry = (width - Left - Right) / static_cast<double>(legendColumns);
    // Rounds up: 5 runs in 2 columns take 3 rows.
    const std::size_t legendRows = (runs + legendColumns - 1) / legendColumns;
    const double legendTop = labelsBottom + 20.0;
    // The factor 1.2 has to match the one in the legend's loop, or the notes would no longer sit
    // just below the last entry.
    const double notesTop = legendTop + static_cast<double>(legendRows) * LineHeight * 1.2 + 16.0;
    const double height = notesTop + static_cast<double>(ChartNotes.size()) * LineHeight + 12.0;
    const std::vector<std::string> names = RowNames(table, LegendNameColumns);

    std::uint64_t highest = 0;
    for (std::size_t r = 0; r < runs; ++r)
        for (std::size_t c = 0; c < table.Columns.size(); ++c) highest = std::max(highest, CellFigure(table, r, c));
    const Axis axis = AxisFor(highest);
    // SVG counts y downwards, so 0 lies on plotBottom and axis.Top at the plot's upper edge.
    const auto yOf = [&](double value) { return plotBottom - PlotHeight * value / axis.Top; };

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) + "\" height=\"" + Number(height) +
           "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) +
           "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\">\n";
    svg += "<title>New Quendle: " + std::to_string(runs) + " runs side by side</title>\n";
    svg += "<defs>\n" + std::string(Pattern) + "</defs>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + Number(Left) + "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">New Quendle: the steady "
           "figure of each routine on " + std::to_string(runs) + " runs</text>\n";
    svg += "<text x=\"" + Number(Left) + "\" y=\"44\" fill=\"#444444\">Core cycles per call, lower is faster; hatched "
           "bars were not quiet</text>\n";

    // The axis, its grid and its title.
    svg += "<g class=\"axis\" fill=\"#444444\" text-anchor=\"end\">\n";
    // The limit lies half a step past the top, so the top line is drawn and none beyond it.
    for (double tick = 0.0; tick <= axis.Top + axis.Step / 2; tick += axis.Step) {
        const std::string y = Number(yOf(tick));
        svg += "<line x1=\"" + Number(Left) + "\" x2=\"" + Number(Left + plotWidth) + "\" y1=\"" + y + "\" y2=\"" + y +
               "\" stroke=\"" + (tick == 0.0 ? "#444444" : "#dddddd") + "\"/>\n";
        // Steps are whole numbers of 1 or more, so the cast drops nothing.
        svg += "<text x=\"" + Number(Left - 6) + "\" y=\"" + Number(yOf(tick) + 4) + "\">" +
               std::to_string(static_cast<std::uint64_t>(tick)) + "</text>\n";
    }
    svg += "<text transform=\"translate(18 " + Number(Top + PlotHeight / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">core cycles per call</text>\n</g>\n";

    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        // Centres the bars in their share: 59 px with 43 of bars leaves 8 on either side.
        const double groupLeft = Left + static_cast<double>(c) * groupWidth + (groupWidth - groupBars) / 2;
        const std::string label = Printable(ColumnName(table.Columns[c]));
        svg += "<g class=\"routine\">\n";
        // A groupWidth of 59 gives (59 - 6) / 7, so 7 columns a line; the floor is 4.
        const auto labelChars = static_cast<std::size_t>(std::max(4.0, (groupWidth - 6.0) / CharWidth));
        const std::vector<std::string> lines = WrapToWidth(label, labelChars, GroupLabelLines);
        for (std::size_t k = 0; k < lines.size(); ++k)
            svg += "<text x=\"" + Number(Left + (static_cast<double>(c) + 0.5) * groupWidth) + "\" y=\"" +
                   Number(plotBottom + 8.0 + LineHeight * static_cast<double>(k + 1)) + "\" text-anchor=\"middle\">" +
                   XmlText(lines[k]) + "</text>\n";
        for (std::size_t r = 0; r < runs; ++r) {
            const SlotRun* slot = CellOf(table, r, c);
            // The run's place stays open, since x comes from r and not from a count of bars drawn.
            if (slot == nullptr || slot->Status == RunStatus::Empty) continue;
            const double x = groupLeft + static_cast<double>(r) * (bar + BarGap);
            const std::string colour = ColourOf(r);
            const std::string tooltip = Escaped(names[r], TitleColumns) + ": " + Escaped(ColumnName(table.Columns[c]), TitleColumns);
            const double middle = x + bar / 2;
            if (slot->Status != RunStatus::Measured) {
                // No figure: the run's word for it, standing on the axis.
                const char* word = slot->Status == RunStatus::NotAvailable ? "N/A" : "Bad Boy";
                // Turned to read upwards from the axis. The font shrinks with the bar: 6 px for a
                // bar of 3, 10 px from a bar of 7 on.
                svg += "<text class=\"mark\" transform=\"translate(" + Number(middle + 3) + " " +
                       Number(plotBottom - 3) + ") rotate(-90)\" font-size=\"" + Number(std::min(10.0, bar + 3)) +
                       "\" fill=\"" + colour + "\"><title>" + tooltip + ": " + word + "</title>" + word + "</text>\n";
                continue;
            }
            const std::uint64_t figure = CellFigure(table, r, c);
            const bool quiet = slot->Steady.Quiet;
            const double top = yOf(static_cast<double>(figure));
            // A figure of 0 still shows as 1 px, and y is taken from tall so that the bar keeps
            // standing on the axis.
            const double tall = std::max(1.0, plotBottom - top);
            const std::string box = "x=\"" + Number(x) + "\" y=\"" + Number(plotBottom - tall) + "\" width=\"" +
                                    Number(bar) + "\" height=\"" + Number(tall) + "\"";
            svg += std::string("<g class=\"bar") + (quiet ? "" : " not-quiet") + "\"><title>" + tooltip + ": " +
                   std::to_string(figure) + " core cycles per call (" +
                   (table.Rows[r].RowClock == Clock::Core ? "core counter" : "add chain") +
                   (quiet ? ")" : "), not quiet") + "</title><rect " + box + " fill=\"" + colour + "\"/>";
            // The same box again, over the solid one: drawn first, the hatching would be hidden.
            if (!quiet)
                svg += "<rect " + box + " fill=\"url(#notQuiet)\" stroke=\"" + colour + "\" stroke-dasharray=\"3 2\"/>";
            // Neighbouring figures would run together on narrower bars, whose figure is left to
            // the tooltip.
            if (bar >= ValueLabelBar)
                svg += "<text transform=\"translate(" + Number(middle + 3.5) + " " + Number(plotBottom - tall - 4) +
                       ") rotate(-90)\" font-size=\"10\" fill=\"#333333\">" + std::to_string(figure) +
                       (quiet ? "" : "*") + "</text>";
            svg += "</g>\n";
        }
        svg += "</g>\n";
    }

    svg += "<g class=\"legend\">\n";
    for (std::size_t r = 0; r < runs; ++r) {
        const RunDocument& run = table.Rows[r].Run;
        // Filled row by row: with 2 columns, r = 3 is the second entry of the second row.
        const double x = Left + static_cast<double>(r % legendColumns) * legendEntry;
        const double y = legendTop + static_cast<double>(r / legendColumns) * LineHeight * 1.2;
        const std::size_t room = static_cast<std::size_t>((legendEntry - LegendSwatch) / CharWidth);
        const std::size_t nameColumns = DisplayWidth(names[r]) + 2;
        // The test keeps the unsigned difference from wrapping; a name that fills the room leaves
        // out date and OS. An entry of 944 px has room for 132 columns.
        const std::string more = room > nameColumns ? Escaped(run.Date + ", " + run.Os, room - nameColumns) : "";
        svg += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y - 10) + "\" width=\"12\" height=\"12\" fill=\"" +
               ColourOf(r) + "\"/><text x=\"" + Number(x + LegendSwatch) + "\" y=\"" + Number(y) + "\">" +
               XmlText(names[r]) + "<tspan fill=\"#777777\" dx=\"8\">" + more + "</tspan></text>\n";
    }
    svg += "</g>\n";
    // Each note is LineHeight below the one before, the spacing that height was worked out with.
    for (std::size_t k = 0; k < ChartNotes.size(); ++k)
        svg += "<text x=\"" + Number(Left) + "\" y=\"" + Number(notesTop + LineHeight * static_cast<double>(k)) +
               "\" fill=\"#444444\">" + ChartNotes[k] + "</text>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace quendle
