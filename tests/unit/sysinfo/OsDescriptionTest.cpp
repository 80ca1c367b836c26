/*
 * Checks the one-line system text that DescribeOs writes into a caller's buffer and, separately,
 * FindOsReleaseValue, which picks a value out of shell-style text. The inputs of DescribeOs are
 * staged in the shared state of testdouble: reset it, load one case, then call, in that order,
 * because the reset would wipe anything loaded before it. Tables pair such inputs with the exact
 * text expected. With HasHostOsInfo set, the answer comes from the host's own name and kernel
 * instead of the Windows version record. FindOsReleaseValue takes its text as an argument and
 * needs none of that state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/testdouble/TestDouble.h"
#include "sysinfo/OsDescription.h"

namespace {

constexpr std::uint16_t Intel = platform::PROCESSOR_ARCHITECTURE_INTEL;
constexpr std::uint16_t Ia64 = platform::PROCESSOR_ARCHITECTURE_IA64;
constexpr std::uint16_t Amd64 = platform::PROCESSOR_ARCHITECTURE_AMD64;
// Values of wProductType. Both 2 and 3 must lead to server names: 6.1 with DomainController reads
// Windows Server 2008 R2, and 5.0 with it reads Windows 2000 Server.
constexpr std::uint8_t Workstation = 1, DomainController = 2, Server = 3;

// One staged machine and the line it must give. The tables use designated initialisers, which C++
// accepts only in declaration order, so moving a field here means reordering the entries too. A
// field left out keeps its default; the defaults describe an Intel workstation without a service
// pack.
struct VersionCase {
    const char* Expected;
    // What DescribeOs returns: 0 for a system it describes, 1 when the text is the refusal in
    // Unsupported.
    std::uint32_t Result = 0;
    // 2 is the Windows NT family. The platform is judged before the version counts: 4.90 on
    // platform 1 is refused, while major 4 on platform 2 is described.
    std::uint32_t PlatformId = 2;
    std::uint32_t Major = 0, Minor = 0, Build = 0;
    // Must not be null, since Describe hands it to strncpy.
    const char* ServicePack = "";
    // Several bits may be set, and the order of the checks decides. For a 5.2 server on Intel
    // 0x4082 gives Compute Cluster, 0x0482 Datacenter, 0x0402 Enterprise, and 0x0400 alone Web. On
    // 5.1, 0x0300 gives Home Edition but 0x0100 Professional.
    std::uint16_t Suite = 0;
    std::uint8_t Product = Workstation;
    std::uint16_t Architecture = Intel;        // what the native query answers
    // The two Vista Starter cases give the two sources opposite answers, so the 64-bit in the text
    // proves which of them was read.
    bool HasNative = true;
    std::uint16_t FallbackArchitecture = Intel;  // what GetSystemInfo answers
    // Selects the edition text for major version 6. Elsewhere it must have no effect: 0x01 is
    // Ultimate on 6.1 but adds nothing on 5.1 or 7.0.
    std::uint32_t ProductInfo = 0;
    bool HasProductInfo = true;
    // Nonzero counts on 5.2 alone; the cases for 5.1 and 5.3 set it and expect no R2. On a 5.2
    // workstation it still gives the R2 name, with the edition left empty.
    int ServerR2 = 0;
};

// Stages one case in the double, runs DescribeOs on a local buffer and returns the text as a
// string of its own, so nothing points into the buffer afterwards. The return value goes out
// through result, which must not be null.
std::string Describe(const VersionCase& c, std::uint32_t* result) {
    testdouble::Reset();
    auto& s = testdouble::Get();
    s.Version.dwPlatformId = c.PlatformId;
    s.Version.dwMajorVersion = c.Major;
    s.Version.dwMinorVersion = c.Minor;
    s.Version.dwBuildNumber = c.Build;
    // Copies at most one byte less than the array holds, so the last byte stays as Reset left it
    // and a service pack of 127 characters still fits whole.
    std::strncpy(s.Version.szCSDVersion, c.ServicePack, sizeof s.Version.szCSDVersion - 1);
    s.Version.wSuiteMask = c.Suite;
    s.Version.wProductType = c.Product;
    s.HasNativeSystemInfo = c.HasNative;
    s.NativeArchitecture = c.Architecture;
    s.Architecture = c.FallbackArchitecture;
    s.HasProductInfo = c.HasProductInfo;
    s.ProductType = c.ProductInfo;
    s.ServerR2 = c.ServerR2;
    char line[quendle::OsLineSize];
    // Fills the buffer with a visible character, so the returned string ends where it should only
    // if DescribeOs writes the closing zero itself.
    std::memset(line, '#', sizeof line);
    *result = quendle::DescribeOs(line);
    return line;
}

// Takes the place of the whole line, with no product, service pack or build around it; the case
// for 3.51 has a service pack, and its text must not appear.
const char* const Unsupported = "This program does not support Windows versions less than Windows NT 4.0";

TEST(DescribeOs, VersionRecords) {
    // The expected texts keep the separators around a part that is empty. Without an edition, 6.1
    // reads "Windows 7 , 32-bit", with a blank before the comma, and an unknown version reads
    // "Microsoft  (build 3790)" with two blanks. Tidying these strings would make the cases fail.
    const VersionCase cases[] = {
        // Not supported: the message alone.
        {.Expected = Unsupported, .Result = 1, .PlatformId = 0},
        {.Expected = Unsupported, .Result = 1, .PlatformId = 1, .Major = 4, .Minor = 90, .Build = 3000},
        {.Expected = Unsupported, .Result = 1, .Major = 3, .Minor = 51, .Build = 1057, .ServicePack = "Service Pack 5"},
        // NT 4.0, whatever the minor; an empty service pack adds no space.
        {.Expected = "Microsoft Windows NT 4.0 Service Pack 6 (build 1381)", .Major = 4, .Build = 1381,
         .ServicePack = "Service Pack 6"},
        {.Expected = "Microsoft Windows NT 4.0 (build 1381)", .Major = 4, .Minor = 9, .Build = 1381, .Product = Server},
        // Version 6.0 and 6.1: name, edition, bitness.
        {.Expected = "Microsoft Windows Vista Business Edition, 64-bit Service Pack 2 (build 6002)", .Major = 6,
         .Build = 6002, .ServicePack = "Service Pack 2", .Architecture = Amd64, .ProductInfo = 0x06},
        {.Expected = "Microsoft Windows Server 2008 Datacenter Edition, 32-bit (build 6001)", .Major = 6,
         .Build = 6001, .Product = Server, .ProductInfo = 0x08},
        {.Expected = "Microsoft Windows 7 Ultimate Edition, 64-bit Service Pack 1 (build 7601)", .Major = 6,
         .Minor = 1, .Build = 7601, .ServicePack = "Service Pack 1", .Architecture = Amd64, .ProductInfo = 0x01},
        {.Expected = "Microsoft Windows Server 2008 R2 Datacenter Edition (core installation), 64-bit (build 7600)",
         .Major = 6, .Minor = 1, .Build = 7600, .Product = DomainController, .Architecture = Amd64,
         .ProductInfo = 0x0C},
        {.Expected = "Microsoft Windows 7 Home Premium Edition, 32-bit (build 7601)", .Major = 6, .Minor = 1,
         .Build = 7601, .ProductInfo = 0x03},
        // A product type not in the table, or no GetProductInfo: no edition.
        {.Expected = "Microsoft Windows 7 , 32-bit (build 7601)", .Major = 6, .Minor = 1, .Build = 7601,
         .ProductInfo = 0x65},
        {.Expected = "Microsoft Windows 7 , 64-bit (build 7601)", .Major = 6, .Minor = 1, .Build = 7601,
         .Architecture = Amd64, .ProductInfo = 0x01, .HasProductInfo = false},
        // The architecture comes from GetSystemInfo only without the native query.
        {.Expected = "Microsoft Windows Vista Starter Edition, 64-bit (build 6000)", .Major = 6, .Build = 6000,
         .Architecture = Intel, .HasNative = false, .FallbackArchitecture = Amd64, .ProductInfo = 0x0B},
        {.Expected = "Microsoft Windows Vista Starter Edition, 64-bit (build 6000)", .Major = 6, .Build = 6000,
         .Architecture = Amd64, .HasNative = true, .FallbackArchitecture = Intel, .ProductInfo = 0x0B},
        // 6.2 and later: no product name.
        {.Expected = "Microsoft Professional, 64-bit (build 9200)", .Major = 6, .Minor = 2, .Build = 9200,
         .Architecture = Amd64, .ProductInfo = 0x30},
        {.Expected = "Microsoft Web Server Edition, 32-bit (build 9600)", .Major = 6, .Minor = 3, .Build = 9600,
         .Product = Server, .ProductInfo = 0x11},
        // Version 6 on Itanium: no bitness.
        {.Expected = "Microsoft Windows Server 2008 Enterprise Edition for Itanium-based Systems (build 6001)",
         .Major = 6, .Build = 6001, .Product = Server, .Architecture = Ia64, .ProductInfo = 0x0F},
        // Unknown versions: only service pack and build.
        {.Expected = "Microsoft  Service Pack 1 (build 10000)", .Major = 7, .Build = 10000,
         .ServicePack = "Service Pack 1", .Architecture = Amd64, .ProductInfo = 0x01},
        {.Expected = "Microsoft  (build 3790)", .Major = 5, .Minor = 3, .Build = 3790, .Product = Server,
         .ServerR2 = 1},
        // 5.2: SM_SERVERR2 wins over the storage and x64 workstation names.
        {.Expected = "Microsoft Windows Server 2003 R2, Standard x64 Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Suite = 0x2000, .Product = Server, .Architecture = Amd64, .ServerR2 = 1},
        {.Expected = "Microsoft Windows Server 2003 R2,  (build 3790)", .Major = 5, .Minor = 2, .Build = 3790,
         .Architecture = Amd64, .ServerR2 = 1},
        // The storage server name needs a suite mask of exactly 0x2000.
        {.Expected = "Microsoft Windows Storage Server 2003, Standard Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Suite = 0x2000, .Product = Server},
        {.Expected = "Microsoft Windows Server 2003, Enterprise Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Suite = 0x2002, .Product = Server},
        // The x64 workstation has no edition text.
        {.Expected = "Microsoft Windows XP Professional x64 Edition Service Pack 2 (build 3790)", .Major = 5,
         .Minor = 2, .Build = 3790, .ServicePack = "Service Pack 2", .Suite = 0x0082, .Architecture = Amd64},
        // Server editions by architecture.
        {.Expected = "Microsoft Windows Server 2003,  Service Pack 1 (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .ServicePack = "Service Pack 1", .Suite = 0x4400, .Product = Server, .Architecture = Ia64},
        {.Expected = "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 3790)",
         .Major = 5, .Minor = 2, .Build = 3790, .Suite = 0x0082, .Product = Server, .Architecture = Ia64},
        {.Expected = "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems (build 3790)",
         .Major = 5, .Minor = 2, .Build = 3790, .Suite = 0x0002, .Product = Server, .Architecture = Ia64},
        {.Expected = "Microsoft Windows Server 2003, Datacenter x64 Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Suite = 0x0082, .Product = Server, .Architecture = Amd64},
        {.Expected = "Microsoft Windows Server 2003, Enterprise x64 Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Suite = 0x0002, .Product = Server, .Architecture = Amd64},
        {.Expected = "Microsoft Windows Server 2003, Compute Cluster Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Suite = 0x4082, .Product = Server},
        {.Expected = "Microsoft Windows Server 2003, Datacenter Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Suite = 0x0482, .Product = Server},
        {.Expected = "Microsoft Windows Server 2003, Enterprise Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Suite = 0x0402, .Product = Server},
        {.Expected = "Microsoft Windows Server 2003, Web Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Suite = 0x0400, .Product = Server},
        {.Expected = "Microsoft Windows Server 2003, Standard Edition (build 3790)", .Major = 5, .Minor = 2,
         .Build = 3790, .Product = DomainController, .Architecture = 5},
        // 5.1 and 5.0.
        {.Expected = "Microsoft Windows XP Home Edition Service Pack 3 (build 2600)", .Major = 5, .Minor = 1,
         .Build = 2600, .ServicePack = "Service Pack 3", .Suite = 0x0300},
        {.Expected = "Microsoft Windows XP Professional (build 2600)", .Major = 5, .Minor = 1, .Build = 2600,
         .Suite = 0x0100, .ProductInfo = 0x01, .ServerR2 = 1},
        {.Expected = "Microsoft Windows 2000 Professional Service Pack 4 (build 2195)", .Major = 5, .Build = 2195,
         .ServicePack = "Service Pack 4", .Suite = 0x0082},
        {.Expected = "Microsoft Windows 2000 Datacenter Server (build 2195)", .Major = 5, .Build = 2195,
         .Suite = 0x0082, .Product = Server},
        {.Expected = "Microsoft Windows 2000 Advanced Server (build 2195)", .Major = 5, .Build = 2195,
         .Suite = 0x0002, .Product = Server},
        {.Expected = "Microsoft Windows 2000 Server (build 2195)", .Major = 5, .Build = 2195, .Suite = 0x0400,
         .Product = DomainController},
        // The build number is signed.
        {.Expected = "Microsoft Windows XP Professional (build -1)", .Major = 5, .Minor = 1, .Build = 0xFFFFFFFFu},
        {.Expected = "Microsoft Windows NT 4.0 (build -2147483648)", .Major = 4, .Build = 0x80000000u},
    };
    for (const VersionCase& c : cases) {
        // 99 is neither of the two results expected, so it cannot pass for an answer.
        std::uint32_t result = 99;
        EXPECT_EQ(Describe(c, &result), c.Expected);
        EXPECT_EQ(result, c.Result) << c.Expected;
    }
}

TEST(DescribeOs, TheLongestLineFitsWithRoomForTheLineBreak) {
    // 85 characters of product and edition, a space, 127 of service pack, 20 of build.
    const std::string servicePack(127, 'S');
    // Combines the longest parts. The edition 0x0F names Itanium, but the architecture is Amd64,
    // because on Ia64 the ", 64-bit" would be left out. Build 0x80000000 prints as -2147483648,
    // the widest signed 32-bit number at 11 characters. servicePack must outlive c, which holds
    // only a pointer to its text.
    VersionCase c{.Expected = "", .Major = 6, .Minor = 1, .Build = 0x80000000u, .ServicePack = servicePack.c_str(),
                  .Product = Server, .Architecture = Amd64, .ProductInfo = 0x0F};
    std::uint32_t result = 99;
    const std::string line = Describe(c, &result);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(line, "Microsoft Windows Server 2008 R2 Enterprise Edition for Itanium-based Systems, 64-bit " +
                        servicePack + " (build -2147483648)");
    // 85 + 1 + 127 + 20 = 233. A longer product or edition name moves this sum, and the next check
    // then asks for an OsLineSize of at least the new sum plus 3.
    EXPECT_EQ(line.size(), 233u);
    EXPECT_LE(line.size() + 3, quendle::OsLineSize);
}

// Fills the record by hand, because Describe leaves the last byte of the service pack alone and so
// could not stage a text without an end.
TEST(DescribeOs, AServicePackTextWithoutItsZeroStopsAt127Characters) {
    testdouble::Reset();
    auto& s = testdouble::Get();
    s.Version.dwPlatformId = 2;
    s.Version.dwMajorVersion = 4;
    s.Version.dwBuildNumber = 1381;
    std::memset(s.Version.szCSDVersion, 'P', sizeof s.Version.szCSDVersion);
    // In the Windows record this field lies right behind the service pack text. Both its bytes are
    // the letter A, so a copy that ran past the array would show up in the line instead of
    // stopping at a chance zero.
    s.Version.wServicePackMajor = 0x4141;
    char line[quendle::OsLineSize];
    EXPECT_EQ(quendle::DescribeOs(line), 0u);
    EXPECT_EQ(std::string(line), "Microsoft Windows NT 4.0 " + std::string(127, 'P') + " (build 1381)");
}

// --- A host that is not Windows ---------------------------------------------------------

struct HostCase {
    // Names the case in failure messages; it is not an input.
    const char* Label;
    std::string OsRelease;  // empty: no such file
    const char* KernelName;
    std::string KernelRelease;
    // 64 and 32 add ", 64-bit" and ", 32-bit"; for 16 or 0 the line says nothing about bitness.
    std::uint32_t PointerBits;
    std::string Expected;  // CP437
};

// Stages a host that is not Windows and returns its line, checking on the way that DescribeOs
// reports success. The texts of a case must fit the arrays of HostOs, since they are copied
// without a length check.
std::string DescribeHost(const HostCase& c) {
    testdouble::Reset();
    auto& s = testdouble::Get();
    // A Windows record beside it must not matter.
    s.Version.dwPlatformId = 2;
    // Version 6.0 would read as Windows Vista, so a line taken from the wrong record is easy to
    // tell.
    s.Version.dwMajorVersion = 6;
    s.HasHostOsInfo = true;
    // Copied without a closing zero; the length set next is what marks the end of the text.
    std::memcpy(s.HostOs.OsRelease, c.OsRelease.data(), c.OsRelease.size());
    s.HostOs.OsReleaseLength = static_cast<std::uint32_t>(c.OsRelease.size());
    std::strcpy(s.HostOs.KernelName, c.KernelName);
    std::strcpy(s.HostOs.KernelRelease, c.KernelRelease.c_str());
    s.HostOs.PointerBits = c.PointerBits;
    char line[quendle::OsLineSize];
    std::memset(line, '#', sizeof line);
    EXPECT_EQ(quendle::DescribeOs(line), 0u) << c.Label;
    return line;
}

TEST(DescribeOs, NonWindowsHostNamesItself) {
    // The tail ", 64-bit (kernel " and ")" takes 18 characters, so 64 more make 82, the full width
    // of a host line, and the name gets none. With 62 two remain, and the "..." mark shrinks to
    // "..".
    const std::string longRelease(64, '9');
    // 300 characters in 600 bytes of UTF-8. With a tail of 23 characters 82 - 23 = 59 remain: 56
    // accents and the mark. The cut counts converted characters, not UTF-8 bytes.
    const std::string manyAccents = [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "\xC3\xA9";  // é, CP437 0x82
        return s;
    }();
    // Each four-byte sequence must become a single 0xFF, so 79 of them and the mark fill the 82
    // characters.
    const std::string manyEmoji = [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "\xF0\x9F\x98\x80";  // no CP437 form
        return s;
    }();
    // In the case with both kinds of quotes the pieces join into one value: single quotes keep a
    // backslash as it is, double quotes resolve it before a quote, a dollar sign or another
    // backslash and keep it before x. The escape character 0x1B comes out as a blank, so it cannot
    // reach the console as a control code.
    const HostCase cases[] = {
        {"Debian", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n", "Linux",
         "6.1.0-28-amd64", 64, "Debian GNU/Linux 12 (bookworm), 64-bit (kernel 6.1.0-28-amd64)"},
        {"quotes of both kinds, escapes, an escape character, text outside CP437",
         "# PRETTY_NAME=\"commented out\"\nNAME=Fixture\nPRETTY_NAME=\"first\"\n"
         "PRETTY_NAME='Fix \\ ture'\" \\\"Q\\\" \\$5 \\\\ \\x\x1B\xC3\xA9\xE2\x82\xAC\"\n",
         "Linux", "6.1.0", 32, "Fix \\ ture \"Q\" $5 \\ \\x \x82\xFF, 32-bit (kernel 6.1.0)"},
        {"unquoted, with CR LF line ends and blanks behind", "ID=x\r\nPRETTY_NAME=Plain\\ Name  \r\nVERSION=1\r\n",
         "Linux", "5.10.0", 64, "Plain Name, 64-bit (kernel 5.10.0)"},
        {"an overlong name gives way to bitness and kernel", "PRETTY_NAME=\"" + manyAccents + "\"\n", "Linux",
         "6.1.0", 64, std::string(82 - 23 - 3, '\x82') + "..., 64-bit (kernel 6.1.0)"},
        {"the longest kernel release leaves no room for the name", "PRETTY_NAME=\"" + manyAccents + "\"\n",
         "Linux", longRelease, 64, ", 64-bit (kernel " + longRelease + ")"},
        {"a kernel release that leaves room for two characters: the mark is cut", "PRETTY_NAME=Debian\n", "Linux",
         std::string(62, '7'), 64, ".., 64-bit (kernel " + std::string(62, '7') + ")"},
        {"a whole line of four-byte characters", "PRETTY_NAME=" + manyEmoji + "\n", "Linux", "", 0,
         std::string(79, '\xFF') + "..."},
        {"no os-release: the kernel's name", "", "Linux", "6.1.0-28-amd64", 64,
         "Linux, 64-bit (kernel 6.1.0-28-amd64)"},
        {"os-release without PRETTY_NAME", "NAME=Nothing\nPRETTY_NAME_EXTRA=\"no\"\n", "FreeBSD", "14.0-RELEASE",
         64, "FreeBSD, 64-bit (kernel 14.0-RELEASE)"},
        {"an empty PRETTY_NAME", "PRETTY_NAME=\"\"\n", "Linux", "6.1.0", 32, "Linux, 32-bit (kernel 6.1.0)"},
        {"unknown pointer size and no kernel release", "PRETTY_NAME=Tiny\n", "Linux", "", 16, "Tiny"},
    };
    for (const HostCase& c : cases) {
        const std::string line = DescribeHost(c);
        EXPECT_EQ(line, c.Expected) << c.Label;
        // One CP437 byte fills one column, so the size in bytes is also the width on the screen.
        EXPECT_LE(line.size(), quendle::HostLineLimit) << c.Label;
    }
}

// The line starts at column 7 and stays left of the frame at column 89, whatever the name.
TEST(DescribeOs, AHostLineFitsInsideTheFrame) {
    struct Case {
        std::size_t NameLength;
        std::string Expected;  // of a name of that many 'n'
    };
    const std::string tail = ", 64-bit (kernel 6.12.48+deb13-amd64)";  // 37 characters
    // With a tail of 37 characters 82 - 37 = 45 are left for the name. A name of 46 loses four
    // characters, not one, because the mark needs three places: 42 + 3 + 37 = 82.
    const Case cases[] = {
        {44, std::string(44, 'n') + tail},
        {45, std::string(45, 'n') + tail},           // exactly columns 7..88
        {46, std::string(42, 'n') + "..." + tail},   // one more: cut, with the mark
        {200, std::string(42, 'n') + "..." + tail},
    };
    for (const Case& c : cases) {
        // Label and Expected stay empty here, as DescribeHost does not compare the line and the
        // checks below print the name length instead.
        const HostCase host{"", "PRETTY_NAME=\"" + std::string(c.NameLength, 'n') + "\"\n", "Linux",
                            "6.12.48+deb13-amd64", 64, ""};
        const std::string line = DescribeHost(host);
        EXPECT_EQ(line, c.Expected) << c.NameLength;
        // A line of 82 characters from column 7 ends in column 88, so the sum may reach 89 but not
        // pass it.
        EXPECT_LE(7 + line.size(), 89u) << c.NameLength;
    }
}

TEST(FindOsReleaseValue, ReadsShellAssignments) {
    struct Case {
        std::string Text;
        bool Found;
        const char* Value;
    };
    // The key must match as a whole word at the start of a line, though blanks may stand before it
    // and around the equals sign. A missing closing quote takes the rest of the text, line breaks
    // included. An assignment without a value still counts as found, unlike a missing key.
    const Case cases[] = {
        {"A=1\nPRETTY_NAME=one\nPRETTY_NAME=\"two\"\n", true, "two"},  // the last assignment counts
        {"  PRETTY_NAME = 'spaced'\n", true, "spaced"},
        {"PRETTY_NAME=\"unterminated\nsecond line", true, "unterminated\nsecond line"},
        {"PRETTY_NAME=\"a\\\nb\"", true, "ab"},  // an escaped line break joins the lines
        {"PRETTY_NAME='it'\\''s'", true, "it's"},
        {"PRETTY_NAME=", true, ""},
        {"XPRETTY_NAME=no\n#PRETTY_NAME=no\nPRETTY_NAMES=no\n", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        char value[64];
        // Shows that a key not found still leaves an empty string in the buffer, not its old
        // content.
        std::memset(value, '#', sizeof value);
        EXPECT_EQ(quendle::FindOsReleaseValue(c.Text.data(), c.Text.size(), "PRETTY_NAME", value, sizeof value),
                  c.Found)
            << c.Text;
        EXPECT_STREQ(value, c.Value) << c.Text;
    }
    // Five bytes hold four characters and the closing zero. A value that is cut short still counts
    // as found.
    char small[5];
    const std::string text = "PRETTY_NAME=\"longer than five\"";
    EXPECT_TRUE(quendle::FindOsReleaseValue(text.data(), text.size(), "PRETTY_NAME", small, sizeof small));
    EXPECT_STREQ(small, "long");
}

}  // namespace
