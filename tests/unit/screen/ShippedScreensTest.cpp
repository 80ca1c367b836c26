/*
 * Checks the two shipped screens against what they are built from and what they talk about. The
 * text sources, read from the folder QUENDLE_SCREENS_DIR names, go through
 * screentext::BuildScreen, and the result is compared byte for byte with the POP file beside them.
 * The same sources are searched for option operands and slot numbers, which have to agree with the
 * usage text and the slot table. The ScreenSource tests at the end need no files: they build short
 * texts in memory and check the cells or the error that comes out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "bench/SlotTable.h"
#include "bench/UserSlots.h"
#include "screentext/ScreenSource.h"

namespace {

// A file that cannot be opened gives an empty vector and no error, so a check of emptiness or size
// is what reveals a wrong path.
std::vector<std::uint8_t> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedScreens, MatchTheirSources) {
    const std::string folder = QUENDLE_SCREENS_DIR;
    for (const auto& [source, file] : {std::pair{"help.txt", "TESTHELP.POP"}, std::pair{"info.txt", "TESTINFO.POP"}}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> text = ReadWhole(folder + "/" + source);
        ASSERT_FALSE(text.empty());
        quendle::PopScreen built{};
        std::string error;
        ASSERT_TRUE(screentext::BuildScreen(std::string(text.begin(), text.end()), built, error)) << error;

        const std::vector<std::uint8_t> shipped = ReadWhole(folder + "/" + file);
        // Four header bytes, then 40 rows of 90 cells at two bytes each: 4 + 40 * 90 * 2 = 7204.
        // An ASSERT, since the lines below read from the vector without a check of their own.
        ASSERT_EQ(shipped.size(), 7204u);
        EXPECT_EQ((std::vector<std::uint8_t>(shipped.begin(), shipped.begin() + 4)),
                  (std::vector<std::uint8_t>{1, 40, 1, 90}));
        EXPECT_EQ(std::memcmp(shipped.data(), &built, sizeof built), 0)
            << "rebuild with: ninja regenerate_screens";
    }
}

// The operand's name after each "--routine " of a text, in capitals.
std::vector<std::string> RoutineOperands(const std::string& text) {
    const std::string option = "--routine ";
    std::vector<std::string> operands;
    for (std::size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        const std::size_t start = at + option.size();
        // The operand ends at the first character that is neither a capital nor a colon. If the
        // text ends first, find_first_not_of gives npos and substr cuts the oversized count to
        // what is left.
        operands.push_back(text.substr(start, text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ:", start) - start));
    }
    return operands;
}

TEST(ShippedScreens, NameTheOperandOfRoutineAsTheUsageDoes) {
    const std::vector<std::string> usage = RoutineOperands(quendle::UsageText());
    ASSERT_FALSE(usage.empty());
    for (const char* source : {"help.txt", "info.txt"}) {
        SCOPED_TRACE(source);
        const std::vector<std::uint8_t> text = ReadWhole(std::string(QUENDLE_SCREENS_DIR) + "/" + source);
        const std::vector<std::string> operands = RoutineOperands(std::string(text.begin(), text.end()));
        ASSERT_FALSE(operands.empty());
        for (const std::string& operand : operands) EXPECT_EQ(operand, usage.front());
    }
}

// Turns "{k:07} .. {k:12}" into "07 .. 12", so that a pattern over plain wording matches whatever
// the colours are.
std::string WithoutMarkup(const std::string& text) {
    return std::regex_replace(std::regex_replace(text, std::regex(R"(\{[a-z]:)"), ""), std::regex(R"(\})"), "");
}

// What the screens and the usage say of the slots is the table's, so a new row of the
// table cannot leave them wrong unseen: a routine named beside a slot number is that
// slot's; a range of slot numbers is the free slots; a count of free slots, or of the
// --routine options the usage allows, is theirs.
TEST(ShippedScreens, SayOfTheSlotsWhatTheTableHas) {
    using quendle::SlotTable, quendle::SlotCount, quendle::UserSlotCount, quendle::FreeSlotNumber;
    // Needs the raw text, since the markup is what ties a number to a name: group 1 is the slot,
    // group 2 the label.
    const std::regex numbered(R"(\{k:(\d\d)\} \{y:([^}]*)\})");
    const std::regex range(R"((\d\d) \.\. (\d\d))");
    // Each wording has its own group, so a match sets one and leaves the other empty; std::stoi
    // would throw on the empty one. The \s+ lets the phrase break across two lines.
    const std::regex count(R"((\d+) free slots|up to\s+(\d+) times)");
    int named = 0;
    for (const char* source : {"help.txt", "info.txt"}) {
        SCOPED_TRACE(source);
        const std::vector<std::uint8_t> bytes = ReadWhole(std::string(QUENDLE_SCREENS_DIR) + "/" + source);
        const std::string text(bytes.begin(), bytes.end());
        for (std::sregex_iterator m(text.begin(), text.end(), numbered), end; m != end; ++m) {
            const int slot = std::stoi((*m)[1]);
            // Slots count from 1 and the table from 0, so a slot of 0 or one past SlotCount must
            // stop the test before it becomes an index.
            ASSERT_TRUE(slot >= 1 && slot <= SlotCount) << m->str();
            const quendle::BenchSlot& row = SlotTable[static_cast<std::size_t>(slot - 1)];
            EXPECT_NE(row.Code, nullptr) << m->str() << ": a free slot in the table";
            EXPECT_EQ((*m)[2].str(), row.Label) << m->str();
            ++named;
        }
        const std::string plain = WithoutMarkup(text);
        for (std::sregex_iterator m(plain.begin(), plain.end(), range), end; m != end; ++m) {
            EXPECT_EQ(std::stoi((*m)[1]), FreeSlotNumber(0)) << m->str() << ": the first free slot";
            EXPECT_EQ(std::stoi((*m)[2]), FreeSlotNumber(UserSlotCount - 1)) << m->str() << ": the last free slot";
            // The end points would also match if a used slot lay between the free ones; then the
            // span would be larger than the count.
            EXPECT_EQ(FreeSlotNumber(UserSlotCount - 1) - FreeSlotNumber(0) + 1, UserSlotCount) << "not one range";
        }
        for (std::sregex_iterator m(plain.begin(), plain.end(), count), end; m != end; ++m)
            EXPECT_EQ(std::stoi((*m)[1].matched ? (*m)[1] : (*m)[2]), UserSlotCount) << m->str();
    }
    // Without a minimum, a change of markup that stops the pattern from matching would let the
    // loop above pass with nothing compared.
    EXPECT_GE(named, 2) << "the info screen names the routines of slots 1 and 2 at least";
    const std::string usage = quendle::UsageText();
    std::smatch allowed;
    ASSERT_TRUE(std::regex_search(usage, allowed, count)) << "the usage says how often --routine may come";
    // Group 2 belongs to the "up to N times" wording. The search takes the leftmost match, so in
    // the usage that wording has to come before any "N free slots".
    EXPECT_EQ(std::stoi(allowed[2]), UserSlotCount);
}

// Cells lie row by row, the character byte before its attribute byte. With 90 columns, column 44
// of row 3 has its character at 2 * (3 * 90 + 44) = 628 and its attribute at 629.
std::uint8_t CharacterAt(const quendle::PopScreen& s, int column, int row) {
    return s.Body[static_cast<std::size_t>(2 * (row * quendle::ScreenColumns + column))];
}
std::uint8_t AttributeAt(const quendle::PopScreen& s, int column, int row) {
    return s.Body[static_cast<std::size_t>(2 * (row * quendle::ScreenColumns + column) + 1)];
}

TEST(ScreenSource, MarkupBecomesCells) {
    quendle::PopScreen s{};
    std::string error;
    // The note line takes no row and the title goes into the top frame, centred: two letters in 90
    // columns start at (90 - 2) / 2 = 44. Text starts at column 2 of row 1, where the two UTF-8
    // bytes of é become the one code page 437 byte 0x82. The dash draws a rule on row 2, and the
    // heading fills columns 1 to 88 of row 3.
    ASSERT_TRUE(screentext::BuildScreen("; note\n@title {c:Ab}\nx{k:E}{y:xit} é\n-\n# Hd\n", s, error)) << error;
    struct Expected {
        int Column, Row;
        std::uint8_t Character, Attribute;
    };
    constexpr Expected Cells[] = {
        {0, 0, 0xDA, 0x1F}, {44, 0, 'A', 0x1B}, {45, 0, 'b', 0x1B}, {89, 39, 0xD9, 0x1F},
        {2, 1, 'x', 0x1F},  {3, 1, 'E', 0xB1},  {4, 1, 'x', 0x1E},  {6, 1, 't', 0x1E},
        {7, 1, ' ', 0x1F},  {8, 1, 0x82, 0x1F}, {0, 2, 0xC3, 0x1F}, {50, 2, 0xC4, 0x1F},
        {89, 2, 0xB4, 0x1F}, {1, 3, ' ', 0x70}, {44, 3, 'H', 0x70}, {88, 3, ' ', 0x70},
        {89, 3, 0xB3, 0x1F}, {2, 4, ' ', 0x1F},
    };
    for (const Expected& e : Cells) {
        EXPECT_EQ(CharacterAt(s, e.Column, e.Row), e.Character) << "(" << e.Column << "," << e.Row << ")";
        EXPECT_EQ(AttributeAt(s, e.Column, e.Row), e.Attribute) << "(" << e.Column << "," << e.Row << ")";
    }
}

TEST(ScreenSource, FaultsNameTheirLine) {
    struct Case {
        std::string Source;
        const char* Error;
    };
    const Case cases[] = {
        {"ok\n{q:colour}\n", "line 2: a colour run is {letter:text} with a letter of the palette"},
        {"{y:open\n", "line 1: '{' without '}'"},
        {"close}\n", "line 1: '}' without '{'"},
        {"tab\there\n", "line 1: a tab or control character"},
        {"\xE2\x82\xAC\n", "line 1: a character that code page 437 lacks"},
        {std::string(88, 'x') + "\n", "line 1: text runs into the frame"},
        {std::string(38, '\n') + "row 39\n", "line 39: more rows than the frame holds"},
        {"@colour 1F\n", "line 1: unknown directive"},
        {"@titles x\n", "line 1: unknown directive"},
    };
    for (const Case& c : cases) {
        quendle::PopScreen s{};
        std::string error;
        EXPECT_FALSE(screentext::BuildScreen(c.Source, s, error)) << c.Error;
        EXPECT_EQ(error, c.Error);
    }
}

}  // namespace
