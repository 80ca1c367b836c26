/*
 * Turns marked-up text into the cells of a framed screen, each cell a character byte and a colour
 * byte. BuildScreen draws the empty frame first and then takes the source line by line, writing
 * titles and footers over the borders and body lines into the next free row. Text passes through
 * ParseText, which yields finished cells, and its width is checked before the cells are put down,
 * since the drawing itself checks no bounds. The first fault ends the build, and the screen then
 * holds whatever was drawn so far.
 */
#include "screentext/ScreenSource.h"

#include <vector>

#include "platform/virtual/Cp437.h"

namespace screentext {

namespace {

using quendle::ScreenColumns;
using quendle::ScreenRows;

constexpr std::uint8_t PlainAttribute = 0x1F;
constexpr std::uint8_t HeadingAttribute = 0x70;
constexpr int TextColumn = 2;
constexpr int LastInnerColumn = ScreenColumns - 2;
constexpr int FirstRow = 1, LastRow = ScreenRows - 2;

struct Cell {
    std::uint8_t Character;
    std::uint8_t Attribute;
};

class Screen {
public:
    // Every cell is written here, so a source that fills few rows still gives a complete screen.
    // The corners come last, from the two Line calls, as the side loop leaves out the top and
    // bottom rows.
    explicit Screen(quendle::PopScreen& screen) : screen_(screen) {
        screen_.Header = quendle::WholeScreenHeader;
        for (int row = 0; row < ScreenRows; ++row)
            for (int column = 0; column < ScreenColumns; ++column) Put(column, row, {' ', PlainAttribute});
        for (int row = 1; row < ScreenRows - 1; ++row) {
            Put(0, row, {0xB3, PlainAttribute});
            Put(ScreenColumns - 1, row, {0xB3, PlainAttribute});
        }
        Line(0, 0xDA, 0xBF);
        Line(ScreenRows - 1, 0xC0, 0xD9);
    }
    void Put(int column, int row, Cell cell) {
        // Two bytes a cell, row after row: with 80 columns, column 2 of row 1 is cell 82, so its
        // character is at 164 and its colour at 165. Column and row must lie on the screen.
        const auto offset = static_cast<std::size_t>(2 * (row * ScreenColumns + column));
        screen_.Body[offset] = cell.Character;
        screen_.Body[offset + 1] = cell.Attribute;
    }
    void Line(int row, std::uint8_t left, std::uint8_t right) {
        for (int column = 1; column < ScreenColumns - 1; ++column) Put(column, row, {0xC4, PlainAttribute});
        Put(0, row, {left, PlainAttribute});
        Put(ScreenColumns - 1, row, {right, PlainAttribute});
    }
    // Cells run to the right from column without wrapping; the caller has checked that they fit.
    void Cells(int column, int row, const std::vector<Cell>& cells) {
        for (const Cell& cell : cells) Put(column++, row, cell);
    }

private:
    quendle::PopScreen& screen_;
};

bool AttributeOf(char letter, std::uint8_t& attribute) {
    for (const PaletteEntry& entry : Palette)
        if (entry.Letter == letter) {
            attribute = entry.Attribute;
            return true;
        }
    return false;
}

// The cells of one marked-up text; false with the fault in error.
bool ParseText(const std::string& text, std::uint8_t plain, std::vector<Cell>& cells, std::string& error) {
    char converted[1024];
    // A CP437 character takes one byte and its UTF-8 form at least one, so a text shorter than the
    // buffer also fits after conversion, with its zero.
    if (text.size() >= sizeof converted) {
        error = "line too long";
        return false;
    }
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) {
            error = "a tab or control character";
            return false;
        }
    // Characters without a CP437 code become zero. Real zeros were refused above, so a zero found
    // below can mean nothing else.
    const std::size_t length = platform::Utf8ToCp437(text.c_str(), converted, sizeof converted, '\0');
    std::uint8_t attribute = plain;
    bool inRun = false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<std::uint8_t>(converted[i]);
        if (c == '{') {
            // The opening takes three characters, brace, letter and colon, and all three must be
            // there before the letter is looked up. Runs do not nest, and a brace cannot be
            // written as plain text.
            if (inRun || i + 2 >= length || converted[i + 2] != ':' || !AttributeOf(converted[i + 1], attribute)) {
                error = "a colour run is {letter:text} with a letter of the palette";
                return false;
            }
            inRun = true;
            // Steps over the letter and the colon; the loop's own increment passes the brace.
            i += 2;
        } else if (c == '}') {
            if (!inRun) {
                error = "'}' without '{'";
                return false;
            }
            inRun = false;
            // Back to the colour of the surrounding text, which in a heading is the heading's and
            // not the frame's.
            attribute = plain;
        } else if (c == 0) {
            error = "a character that code page 437 lacks";
            return false;
        } else {
            cells.push_back({c, attribute});
        }
    }
    if (inRun) {
        error = "'{' without '}'";
        return false;
    }
    return true;
}

bool Centred(Screen& screen, int row, const std::string& text, std::uint8_t plain, std::string& error) {
    std::vector<Cell> cells;
    if (!ParseText(text, plain, cells, error)) return false;
    const int width = static_cast<int>(cells.size());
    if (width > LastInnerColumn) {
        error = "text wider than the frame";
        return false;
    }
    // An odd remainder goes to the right: with 80 columns, 5 cells start at column 37, leaving 37
    // free before them and 38 after. The widest text allowed, 78, starts at column 1 and leaves
    // both border cells alone.
    screen.Cells((ScreenColumns - width) / 2, row, cells);
    return true;
}

std::string Rest(const std::string& line, std::size_t from) {
    while (from < line.size() && line[from] == ' ') ++from;
    return line.substr(from);
}

// True when line is the directive name, alone or followed by a space and its text.
bool IsDirective(const std::string& line, const std::string& name) {
    return line.rfind(name, 0) == 0 && (line.size() == name.size() || line[name.size()] == ' ');
}

}  // namespace

bool BuildScreen(const std::string& source, quendle::PopScreen& pop, std::string& error) {
    Screen screen(pop);
    int row = FirstRow;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        // A last line without a newline still counts, while a newline at the very end adds no
        // empty row.
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        std::string fault;
        bool ok = true;
        // Skipped after the line number was counted, so that fault messages match the source file.
        if (!line.empty() && line[0] == ';') continue;
        if (IsDirective(line, "@title")) {
            ok = Centred(screen, 0, Rest(line, 6), PlainAttribute, fault);
        } else if (IsDirective(line, "@footer")) {
            ok = Centred(screen, ScreenRows - 1, Rest(line, 7), PlainAttribute, fault);
        } else if (!line.empty() && line[0] == '@') {
            // Tested after the known directives and before the row limit, so a title or footer may
            // stand anywhere, even after the last row is filled.
            ok = false;
            fault = "unknown directive";
        } else if (row > LastRow) {
            ok = false;
            fault = "more rows than the frame holds";
        } else if (line == "-") {
            screen.Line(row++, 0xC3, 0xB4);
        } else if (!line.empty() && line[0] == '#') {
            // The bar is filled first because Centred writes just the cells of the text.
            for (int column = 1; column <= LastInnerColumn; ++column) screen.Put(column, row, {' ', HeadingAttribute});
            ok = Centred(screen, row++, Rest(line, 1), HeadingAttribute, fault);
        } else {
            std::vector<Cell> cells;
            ok = ParseText(line, PlainAttribute, cells, fault);
            // Text may reach the last inner column: with 80 columns, 77 cells fill columns 2 to
            // 78, and one more would overwrite the border. An empty line passes with no cells and
            // leaves a blank row.
            if (ok && TextColumn + static_cast<int>(cells.size()) > LastInnerColumn + 1) {
                ok = false;
                fault = "text runs into the frame";
            }
            if (ok) screen.Cells(TextColumn, row++, cells);
        }
        if (!ok) {
            error = "line " + std::to_string(lineNumber) + ": " + fault;
            return false;
        }
    }
    return true;
}

}  // namespace screentext
