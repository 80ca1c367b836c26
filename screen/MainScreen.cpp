#include "screen/MainScreen.h"

#include <cstddef>
#include <cstdint>

namespace quendle {

namespace {

// Code page 437 box-drawing characters.
constexpr std::uint8_t BoxTopLeft = 0xDA, BoxTopRight = 0xBF, BoxBottomLeft = 0xC0, BoxBottomRight = 0xD9;
constexpr std::uint8_t BoxHorizontal = 0xC4, BoxVertical = 0xB3;
constexpr std::uint8_t BoxTeeRight = 0xC3, BoxTeeLeft = 0xB4;            // ├ ┤
constexpr std::uint8_t BoxTeeDown = 0xC2, BoxCross = 0xC5, BoxTeeUp = 0xC1;  // ┬ ┼ ┴

constexpr std::uint8_t Blank = 0x20;

constexpr std::uint8_t AttributeWhiteOnBlue = 0x1F;
constexpr std::uint8_t AttributeCyanOnBlue = 0x1B;
constexpr std::uint8_t AttributeBlueOnBlue = 0x11;
constexpr std::uint8_t AttributeBlackOnGrey = 0x70;
constexpr std::uint8_t AttributeYellowOnGrey = 0x7E;
constexpr std::uint8_t AttributeBlueOnGrey = 0x71;
constexpr std::uint8_t AttributeBlackOnWhite = 0xF0;
constexpr std::uint8_t AttributeKey = 0xB1;       // blue on light cyan
constexpr std::uint8_t AttributeLegend = 0x1E;    // yellow on blue

constexpr int LastColumn = ScreenColumns - 1;
constexpr int LastRow = ScreenRows - 1;

// The table: dividers from the row under the header to the row over the legend; its
// bottom line under the last slot row.
constexpr int DividerColumns[] = {35, 45, 56, 67, 78};
constexpr int TableTopRow = 3, TitleRow = 4, TitleUnderlineRow = 5;
constexpr int FirstSlotRow = SlotRow(1), TableBottomRow = SlotRow(SlotRowCount) + 1;
constexpr int LegendRow = TableBottomRow + 1;
static_assert(FirstSlotRow == TitleUnderlineRow + 1 && TableBottomRow == 37 && LegendRow == LastRow - 1,
              "the slot rows fill the frame between the column titles and the key legend");

struct TextPlacement {
    int Column;
    int Row;
    const char* Text;
};

constexpr TextPlacement Texts[] = {
    {62, 0, "[gg-mmm-yyyy at hh:mm GMT]"},
    {1, 1, "OS  :"},
    {1, 2, "CPU :"},
    {9, TitleRow, "Algorithm notes"},
    {36, TitleRow, "Proc Size"},
    {47, TitleRow, "Test # 1"},
    {58, TitleRow, "Test # 2"},
    {69, TitleRow, "Test # 3"},
    {80, TitleRow, "Test # 4"},
    {2, LegendRow, "Esc"},
    {14, LegendRow, "Exit"},
    {25, LegendRow, "Copy"},
    {36, LegendRow, "Run"},
    {46, LegendRow, "View"},
    {57, LegendRow, "Save"},
    {68, LegendRow, "Info"},
    {79, LegendRow, "F1 Help"},
};

// Inclusive column runs; every cell outside them stays white on blue.
struct AttributeRun {
    int Row;
    int First;
    int Last;
    std::uint8_t Attribute;
};

constexpr AttributeRun Runs[] = {
    {0, 63, 86, AttributeCyanOnBlue},
    {1, 1, 5, AttributeCyanOnBlue},
    {1, 44, 54, AttributeBlueOnBlue},
    {2, 1, 5, AttributeCyanOnBlue},
    {2, 6, 10, AttributeBlueOnBlue},
    {2, 44, 54, AttributeBlueOnBlue},

    {TitleRow, 1, 4, AttributeBlackOnGrey},
    {TitleRow, 5, 8, AttributeYellowOnGrey},
    {TitleRow, 9, 23, AttributeBlackOnGrey},
    {TitleRow, 24, 34, AttributeBlueOnGrey},
    {TitleRow, 36, 39, AttributeBlackOnGrey},
    {TitleRow, 40, 40, AttributeBlueOnGrey},
    {TitleRow, 41, 44, AttributeBlackOnGrey},
    {TitleRow, 46, 55, AttributeBlueOnGrey},
    {TitleRow, 57, 66, AttributeBlueOnGrey},
    {TitleRow, 68, 77, AttributeBlueOnGrey},
    {TitleRow, 79, 88, AttributeBlueOnGrey},

    {LegendRow, 1, 1, AttributeBlueOnBlue},
    {LegendRow, 2, 4, AttributeKey},
    {LegendRow, 6, 13, AttributeLegend},
    {LegendRow, 14, 14, AttributeKey},
    {LegendRow, 15, 24, AttributeLegend},
    {LegendRow, 25, 25, AttributeKey},
    {LegendRow, 26, 35, AttributeLegend},
    {LegendRow, 36, 36, AttributeKey},
    {LegendRow, 37, 45, AttributeLegend},
    {LegendRow, 46, 46, AttributeKey},
    {LegendRow, 47, 56, AttributeLegend},
    {LegendRow, 57, 57, AttributeKey},
    {LegendRow, 58, 67, AttributeLegend},
    {LegendRow, 68, 68, AttributeKey},
    {LegendRow, 69, 78, AttributeLegend},
    {LegendRow, 79, 80, AttributeKey},
    {LegendRow, 81, 81, AttributeLegend},
    {LegendRow, 82, 82, AttributeKey},
    {LegendRow, 83, 88, AttributeLegend},
};

// The slot number's two digits: the tens on grey, the units on white.
constexpr std::uint8_t SlotTensAttribute = AttributeBlackOnGrey;
constexpr std::uint8_t SlotUnitsAttribute = AttributeBlackOnWhite;

class ScreenBuilder {
public:
    constexpr explicit ScreenBuilder(PackedScreen& body) : body_(body) {}

    constexpr void Character(int column, int row, std::uint8_t character) { body_[Offset(column, row)] = character; }
    constexpr void Attribute(int column, int row, std::uint8_t attribute) {
        body_[Offset(column, row) + 1] = attribute;
    }
    constexpr void Fill(std::uint8_t character, std::uint8_t attribute) {
        for (int row = 0; row < ScreenRows; ++row)
            for (int column = 0; column < ScreenColumns; ++column) {
                Character(column, row, character);
                Attribute(column, row, attribute);
            }
    }
    constexpr void Text(int column, int row, const char* text) {
        for (; *text != '\0'; ++text, ++column) Character(column, row, static_cast<std::uint8_t>(*text));
    }
    constexpr void Run(const AttributeRun& run) {
        for (int column = run.First; column <= run.Last; ++column) Attribute(column, run.Row, run.Attribute);
    }
    // A line across the frame, with its ends joined to the sides and the junctions given.
    constexpr void HorizontalLine(int row, std::uint8_t left, std::uint8_t junction, std::uint8_t right) {
        for (int column = 1; column < LastColumn; ++column) Character(column, row, BoxHorizontal);
        Character(0, row, left);
        Character(LastColumn, row, right);
        for (int column : DividerColumns) Character(column, row, junction);
    }

private:
    static constexpr std::size_t Offset(int column, int row) {
        return static_cast<std::size_t>(2 * (row * ScreenColumns + column));
    }
    PackedScreen& body_;
};

constexpr PopScreen BuildMainScreen() {
    PopScreen screen{WholeScreenHeader, {}};
    ScreenBuilder b(screen.Body);
    b.Fill(Blank, AttributeWhiteOnBlue);

    // The frame.
    for (int row = 1; row < LastRow; ++row) {
        b.Character(0, row, BoxVertical);
        b.Character(LastColumn, row, BoxVertical);
    }
    b.HorizontalLine(0, BoxTopLeft, BoxHorizontal, BoxTopRight);
    b.HorizontalLine(LastRow, BoxBottomLeft, BoxHorizontal, BoxBottomRight);

    // The table: its top and bottom lines, the line under the titles and one between slots.
    b.HorizontalLine(TableTopRow, BoxTeeRight, BoxTeeDown, BoxTeeLeft);
    b.HorizontalLine(TitleUnderlineRow, BoxTeeRight, BoxCross, BoxTeeLeft);
    for (int row = FirstSlotRow + 1; row < TableBottomRow; row += 2)
        b.HorizontalLine(row, BoxTeeRight, BoxCross, BoxTeeLeft);
    b.HorizontalLine(TableBottomRow, BoxTeeRight, BoxTeeUp, BoxTeeLeft);
    for (int row = TitleRow; row < TableBottomRow; row += 2)
        for (int column : DividerColumns) b.Character(column, row, BoxVertical);

    for (const TextPlacement& text : Texts) b.Text(text.Column, text.Row, text.Text);
    for (const AttributeRun& run : Runs) b.Run(run);

    for (int slot = 1; slot <= SlotRowCount; ++slot) {
        const int row = SlotRow(slot);
        b.Character(1, row, static_cast<std::uint8_t>('0' + slot / 10));
        b.Character(2, row, static_cast<std::uint8_t>('0' + slot % 10));
        b.Attribute(1, row, SlotTensAttribute);
        b.Attribute(2, row, SlotUnitsAttribute);
    }
    return screen;
}

}  // namespace

// The body is the source of every timed conversion: it starts a 64-byte line, so that
// the routines' loads fall alike in every build and aligned loads can be made at all.
// The header lies just before it, at the end of the line ahead.
struct alignas(64) PlacedScreen {
    std::uint8_t Lead[64 - sizeof(ScreenHeader)];
    PopScreen Screen;
};
static_assert(offsetof(PlacedScreen, Screen) == 60);

}  // namespace quendle

// The timed conversions read the body straight from the symbol MainScreen, so it must be
// laid out at compile time.
extern "C" constinit const quendle::PlacedScreen MainScreenPlacement{{}, quendle::BuildMainScreen()};

// MainScreen names the screen inside the placement, for C++ and assembly alike.
#if defined(__i386__) && defined(_WIN32)
asm(".globl _MainScreen\n\t.set _MainScreen, _MainScreenPlacement + 60");
#else
asm(".globl MainScreen\n\t.type MainScreen, @object\n\t.size MainScreen, 7204\n\t"
    ".set MainScreen, MainScreenPlacement + 60");
#endif
