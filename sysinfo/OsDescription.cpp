/*
 * Writes one line that names the operating system. DescribeOs first asks the platform layer for
 * details of a host that is not Windows; if there are any, DescribeHostOs takes the name from the
 * os-release text through FindOsReleaseValue, makes it fit for the console and adds bitness and
 * kernel. Otherwise the line is pieced together from the Windows version, suite and product type.
 * Both ways write through LineText, which keeps the line within its limit and ended by a zero.
 */
#include "sysinfo/OsDescription.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

namespace quendle {

std::array<char, OsLineSize> OsLine{};

namespace {

// These carry the names and values of the Windows headers. The suite constants are bits that may
// be set together, whereas the platform and product type are plain numbers.
constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;
constexpr std::uint8_t VER_NT_WORKSTATION = 1;
constexpr std::uint16_t VER_SUITE_ENTERPRISE = 0x0002;
constexpr std::uint16_t VER_SUITE_DATACENTER = 0x0080;
constexpr std::uint16_t VER_SUITE_PERSONAL = 0x0200;
constexpr std::uint16_t VER_SUITE_BLADE = 0x0400;
constexpr std::uint16_t VER_SUITE_STORAGE_SERVER = 0x2000;
constexpr std::uint16_t VER_SUITE_COMPUTE_SERVER = 0x4000;

constexpr char UnsupportedText[] = "This program does not support Windows versions less than Windows NT 4.0";

struct EditionName {
    std::uint32_t ProductType;
    const char* Text;
};

// Searched by value, so the order of the entries is free. A product type that is not listed gives
// an empty name.
constexpr std::array<EditionName, 18> VersionSixEditions = {{
    {0x01, "Ultimate Edition"},
    {0x30, "Professional"},
    {0x03, "Home Premium Edition"},
    {0x02, "Home Basic Edition"},
    {0x04, "Enterprise Edition"},
    {0x06, "Business Edition"},
    {0x0B, "Starter Edition"},
    {0x12, "Cluster Server Edition"},
    {0x08, "Datacenter Edition"},
    {0x0C, "Datacenter Edition (core installation)"},
    {0x0A, "Enterprise Edition"},
    {0x0E, "Enterprise Edition (core installation)"},
    {0x0F, "Enterprise Edition for Itanium-based Systems"},
    {0x09, "Small Business Server"},
    {0x19, "Small Business Server Premium Edition"},
    {0x07, "Standard Edition"},
    {0x0D, "Standard Edition (core installation)"},
    {0x11, "Web Server Edition"},
}};

// Appends to the line without ever passing the room it has.
class LineText {
public:
    // The line needs room for OsTextLimit characters and a zero. It is emptied at once, so it is
    // valid text even if nothing is appended.
    explicit LineText(char* line) : line_(line) { line_[0] = '\0'; }
    // Stops at count, at a zero or at the limit, whichever comes first. The count is tested before
    // the character is read, so a field without a zero can be passed with its size. Text beyond
    // the limit is dropped silently.
    void Append(const char* text, std::size_t count) {
        while (count-- != 0 && *text != '\0' && used_ < OsTextLimit) line_[used_++] = *text++;
        line_[used_] = '\0';
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    std::size_t Length() const { return used_; }

private:
    char* line_;
    std::size_t used_ = 0;
};

const char* VersionSixEdition(std::uint32_t productType) {
    for (const EditionName& e : VersionSixEditions)
        if (e.ProductType == productType) return e.Text;
    return "";
}

// Bits are tested from the most specific edition down, and the first match wins: a suite of 0x0082
// has both the Datacenter and the Enterprise bit and is named Datacenter.
const char* ServerEditionOf52(std::uint16_t architecture, std::uint16_t suite) {
    const auto has = [suite](std::uint16_t bit) { return (suite & bit) != 0; };
    if (architecture == platform::PROCESSOR_ARCHITECTURE_IA64) {
        if (has(VER_SUITE_DATACENTER)) return "Datacenter Edition for Itanium-based Systems";
        if (has(VER_SUITE_ENTERPRISE)) return "Enterprise Edition for Itanium-based Systems";
        return "";
    }
    if (architecture == platform::PROCESSOR_ARCHITECTURE_AMD64) {
        if (has(VER_SUITE_DATACENTER)) return "Datacenter x64 Edition";
        if (has(VER_SUITE_ENTERPRISE)) return "Enterprise x64 Edition";
        return "Standard x64 Edition";
    }
    if (has(VER_SUITE_COMPUTE_SERVER)) return "Compute Cluster Edition";
    if (has(VER_SUITE_DATACENTER)) return "Datacenter Edition";
    if (has(VER_SUITE_ENTERPRISE)) return "Enterprise Edition";
    if (has(VER_SUITE_BLADE)) return "Web Edition";
    return "Standard Edition";
}

// --- A host that is not Windows -------------------------------------------------------

bool IsKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The carriage return counts as a blank, so lines ending in CR LF read like others; the newline
// does not, as it ends an assignment.
bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Fields filled from outside need not end inside their room.
std::size_t BoundedLength(const char* text, std::size_t room) {
    std::size_t n = 0;
    while (n < room && text[n] != '\0') ++n;
    return n;
}

// Bounded output of a parsed value; with no buffer the value is only stepped over.
struct ValueText {
    char* Buffer;
    std::size_t Size;
    std::size_t Used = 0;
    std::size_t Kept = 0;  // length without the unquoted blanks at its end

    void Put(char c, bool keep) {
        // One byte is held back for the closing zero; characters beyond the room are dropped while
        // the parser reads on.
        if (Buffer == nullptr || Used + 1 >= Size) return;
        Buffer[Used++] = c;
        // Kept follows Used except over unquoted blanks. For "Debian" and two blanks, Used ends at
        // 8 and Kept at 6, where the zero goes; a later letter would bring the blanks back in.
        if (keep) Kept = Used;
    }
};

// Reads one value from text[*pos] to the end of its assignment, as a shell reads it.
void ParseValue(const char* text, std::size_t length, std::size_t* pos, ValueText* out) {
    // Quotes may open and close several times within one value, and the parts are joined. An
    // unquoted newline ends the value and is consumed; a quoted one belongs to it. A quote left
    // open runs to the end of the text.
    enum class Quote { None, Single, Double } quote = Quote::None;
    std::size_t p = *pos;
    while (p < length && (text[p] == ' ' || text[p] == '\t')) ++p;
    while (p < length) {
        const char c = text[p++];
        // Inside single quotes even a backslash is an ordinary character.
        if (quote == Quote::Single) {
            if (c == '\'') quote = Quote::None;
            else out->Put(c, true);
        } else if (quote == Quote::Double) {
            if (c == '"') {
                quote = Quote::None;
            } else if (c == '\\' && p < length && text[p] != '\0' &&
                       std::strchr("$\"\\`\n", text[p]) != nullptr) {
                // In double quotes a backslash is removed only before the characters listed above,
                // so \$ gives $ while \n keeps both characters. The test for zero is needed
                // because strchr also finds the end of its own string.
                const char escaped = text[p++];
                // A backslash before a newline joins two lines: both vanish.
                if (escaped != '\n') out->Put(escaped, true);
            } else {
                out->Put(c, true);
            }
        } else if (c == '\n') {
            break;
        } else if (c == '\'') {
            quote = Quote::Single;
            // Blanks before a quote lie inside the value and must stay, even if the quotes are
            // empty: A "" gives A and one blank.
            out->Kept = out->Used;
        } else if (c == '"') {
            quote = Quote::Double;
            out->Kept = out->Used;
        } else if (c == '\\') {
            if (p < length) {
                const char escaped = text[p++];
                // An escaped blank is kept even at the end of the value. A backslash as the very
                // last character of the text is dropped.
                if (escaped != '\n') out->Put(escaped, true);
            }
        } else {
            out->Put(c, !IsLineBlank(c));
        }
    }
    *pos = p;
    if (out->Buffer != nullptr) out->Buffer[out->Kept] = '\0';
}

// A whole line of four-byte characters goes to the conversion, whose output is one byte a
// character; the room is what CharToOemA may be handed at most.
constexpr std::size_t ConvertBytes = 4 * OsTextLimit;
constexpr std::size_t ConvertRoom = 1024;
// Strictly less, because the zero follows up to ConvertBytes bytes in the same array.
static_assert(ConvertBytes < ConvertRoom);

bool IsControl(char c) {
    // Plain char may be signed; without the cast, codes from 0x80 up would be negative and count
    // as control characters.
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
}

// Outside text made fit for the console: at most maxCharacters CP437 characters, control
// characters as spaces. Returns its length.
std::size_t ToConsoleText(const char* utf8, std::size_t maxCharacters, char* out) {
    // Cut the source at a character boundary first, so that the conversion's output is
    // bounded whatever the text.
    std::array<char, ConvertRoom> source{};
    std::size_t bytes = 0, characters = 0;
    while (utf8[bytes] != '\0' && bytes < ConvertBytes) {
        // UTF-8 bytes of the form 10xxxxxx continue a character; the others start one and are
        // counted.
        const bool continuation = (static_cast<unsigned char>(utf8[bytes]) & 0xC0) == 0x80;
        // Stops at the start of the first character too many, so the last one allowed keeps all
        // its bytes. With a limit of 2, "aéb" stops at b after 3 bytes.
        if (!continuation && characters++ == maxCharacters) break;
        ++bytes;
    }
    if (bytes == ConvertBytes)
        while (bytes > 0 && (static_cast<unsigned char>(utf8[bytes]) & 0xC0) == 0x80) --bytes;
    // Line breaks and tabs from outside would break up the single line, so they become spaces
    // before the conversion.
    for (std::size_t i = 0; i < bytes; ++i) source[i] = IsControl(utf8[i]) ? ' ' : utf8[i];
    source[bytes] = '\0';

    std::array<char, ConvertRoom> converted{};
    platform::CharToOemA(source.data(), converted.data());
    std::size_t n = 0;
    // Glyphs that share their code with a control character would act as one when written.
    while (n < maxCharacters && converted[n] != '\0') {
        // The caller's buffer needs maxCharacters + 1 bytes.
        out[n] = IsControl(converted[n]) ? ' ' : converted[n];
        ++n;
    }
    out[n] = '\0';
    return n;
}

void DescribeHostOs(const platform::HostOsInfo& host, char* line) {
    // As large as the whole os-release text, so a value taken from it is not cut here.
    std::array<char, sizeof host.OsRelease> name{};
    // The stated length is limited to the field, and the search for a zero may shorten it further.
    const std::size_t length =
        host.OsReleaseLength < sizeof host.OsRelease ? host.OsReleaseLength : sizeof host.OsRelease - 1;
    const std::size_t textLength = BoundedLength(host.OsRelease, length);
    if (!FindOsReleaseValue(host.OsRelease, textLength, "PRETTY_NAME", name.data(), name.size()) ||
        name[0] == '\0') {
        // A missing or empty PRETTY_NAME gives way to the kernel's name.
        const std::size_t kernel = BoundedLength(host.KernelName, sizeof host.KernelName - 1);
        std::memcpy(name.data(), host.KernelName, kernel);
        name[kernel] = '\0';
    }

    // The bitness and the kernel come last and always stay; the name gives way to them.
    std::array<char, 128> tail{};
    // With any other pointer size the bitness is left out.
    if (host.PointerBits == 64) std::strcpy(tail.data(), ", 64-bit");
    if (host.PointerBits == 32) std::strcpy(tail.data(), ", 32-bit");
    std::array<char, sizeof host.KernelRelease> release{};
    std::memcpy(release.data(), host.KernelRelease, BoundedLength(host.KernelRelease, sizeof host.KernelRelease - 1));
    if (release[0] != '\0') {
        std::strcat(tail.data(), " (kernel ");
        std::strcat(tail.data(), release.data());
        std::strcat(tail.data(), ")");
    }

    std::array<char, OsLineSize> tailText{};
    // Converted before the name, since its final length decides how much room the name has.
    const std::size_t tailLength = ToConsoleText(tail.data(), HostLineLimit, tailText.data());
    std::array<char, OsLineSize> nameText{};
    const std::size_t room = HostLineLimit - tailLength;
    // One character more than the room tells a name that does not fit.
    if (ToConsoleText(name.data(), room + 1, nameText.data()) > room) {
        constexpr std::size_t markLength = sizeof HostCutMark - 1;
        // With room for 20 characters and a mark of 3, 17 characters of the name stay. If the room
        // is no larger than the mark, the name goes entirely and the mark itself is cut to the
        // room.
        const std::size_t kept = room > markLength ? room - markLength : 0;
        nameText[kept] = '\0';
        std::strncat(nameText.data(), HostCutMark, room - kept);
    }

    LineText out(line);
    out.Append(nameText.data());
    out.Append(tailText.data());
}

}  // namespace

// Reads the text as a list of assignments and reports whether key is among them. If it occurs more
// than once, the last value wins, as each match is written from the start of the buffer. A size of
// 0 asks just for the presence of the key.
bool FindOsReleaseValue(const char* text, std::size_t length, const char* key, char* value,
                        std::size_t size) {
    const std::size_t keyLength = std::strlen(key);
    if (size != 0) value[0] = '\0';
    bool found = false;
    std::size_t p = 0;
    while (p < length) {
        while (p < length && IsLineBlank(text[p])) ++p;
        // Blanks do not include the newline, so an empty line gives an empty key and is skipped
        // below.
        const std::size_t keyStart = p;
        while (p < length && IsKeyCharacter(text[p])) ++p;
        const std::size_t keyEnd = p;
        while (p < length && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (keyEnd == keyStart || p >= length || text[p] != '=') {
            // A comment, an empty line or something that is no assignment.
            while (p < length && text[p] != '\n') ++p;
            // Steps over the newline; at the end of the text p becomes length + 1, which ends the
            // loop as well.
            ++p;
            continue;
        }
        ++p;
        // The lengths must agree too, so NAME does not match PRETTY_NAME.
        const bool wanted = keyEnd - keyStart == keyLength && std::memcmp(text + keyStart, key, keyLength) == 0;
        // Values of other keys are parsed as well, without a buffer: a quoted value may span
        // lines, and its second line must not be taken for an assignment.
        ValueText out{wanted && size != 0 ? value : nullptr, size};
        ParseValue(text, length, &p, &out);
        found = found || wanted;
    }
    return found;
}

// Returns 0 when the system was described and 1 when line holds the message that this Windows is
// not supported. The line needs the same room as for LineText.
std::uint32_t DescribeOs(char* line) {
    {
        platform::HostOsInfo host{};
        if (platform::GetHostOsInfo(&host)) {
            DescribeHostOs(host, line);
            return 0;
        }
    }

    platform::OSVERSIONINFOEXA version;
    std::memset(&version, 0, sizeof version);
    // The call reads this field to learn which version of the structure it is given, so it must be
    // set first.
    version.dwOSVersionInfoSize = sizeof version;
    platform::GetVersionExA(&version);

    platform::SYSTEM_INFO system;
    std::memset(&system, 0, sizeof system);
    // In a 32-bit process on 64-bit Windows, GetSystemInfo describes the emulated processor; the
    // native call gives the real one, and the other serves where it is not available.
    if (!platform::GetNativeSystemInfo(&system)) platform::GetSystemInfo(&system);

    const std::uint32_t major = version.dwMajorVersion, minor = version.dwMinorVersion;
    const std::uint16_t architecture = system.wProcessorArchitecture;
    const std::uint16_t suite = version.wSuiteMask;
    const bool workstation = version.wProductType == VER_NT_WORKSTATION;

    LineText out(line);
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || major <= 3) {
        out.Append(UnsupportedText);
        return 1;
    }

    out.Append("Microsoft ");
    if (major == 6) {
        if (minor == 0) out.Append(workstation ? "Windows Vista " : "Windows Server 2008 ");
        if (minor == 1) out.Append(workstation ? "Windows 7 " : "Windows Server 2008 R2 ");
        // Zero is not in the edition table, so if the call leaves it unchanged no edition is
        // named.
        std::uint32_t productType = 0;
        platform::GetProductInfo(major, minor, 0, 0, &productType);
        out.Append(VersionSixEdition(productType));
        if (architecture == platform::PROCESSOR_ARCHITECTURE_AMD64) out.Append(", 64-bit");
        if (architecture == platform::PROCESSOR_ARCHITECTURE_INTEL) out.Append(", 32-bit");
    } else if (major == 5 && minor == 2) {
        if (platform::GetSystemMetrics(platform::SM_SERVERR2) != 0)
            out.Append("Windows Server 2003 R2, ");
        else if (suite == VER_SUITE_STORAGE_SERVER)
            out.Append("Windows Storage Server 2003, ");
        else if (workstation && architecture == platform::PROCESSOR_ARCHITECTURE_AMD64)
            out.Append("Windows XP Professional x64 Edition");
        else
            out.Append("Windows Server 2003, ");
        // The edition names are those of servers; a workstation adds nothing here.
        if (!workstation) out.Append(ServerEditionOf52(architecture, suite));
    } else if (major == 5 && minor == 1) {
        out.Append("Windows XP ");
        out.Append((suite & VER_SUITE_PERSONAL) != 0 ? "Home Edition" : "Professional");
    } else if (major == 5 && minor == 0) {
        out.Append("Windows 2000 ");
        // As in ServerEditionOf52, Datacenter is tested before Enterprise, because both bits may
        // be set.
        if (workstation)
            out.Append("Professional");
        else if ((suite & VER_SUITE_DATACENTER) != 0)
            out.Append("Datacenter Server");
        else if ((suite & VER_SUITE_ENTERPRISE) != 0)
            out.Append("Advanced Server");
        else
            out.Append("Server");
    } else if (major == 4) {
        out.Append("Windows NT 4.0");
    }

    // The service-pack text is up to 127 characters, whatever the record holds.
    if (version.szCSDVersion[0] != '\0') {
        out.Append(" ");
        // The size is passed so that a text filling its field without a zero is not read beyond
        // it.
        out.Append(version.szCSDVersion, sizeof version.szCSDVersion - 1);
    }
    // The longest result fits: 8 characters before the number, 11 for -2147483648, the bracket and
    // the zero make 21. Build 7601 gives " (build 7601)".
    std::array<char, 24> build{};
    std::snprintf(build.data(), build.size(), " (build %d)", static_cast<std::int32_t>(version.dwBuildNumber));
    out.Append(build.data());
    return 0;
}

}  // namespace quendle
