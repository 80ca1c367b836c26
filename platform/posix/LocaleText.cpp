// Locale and number text: the thousands separator of the user's LC_NUMERIC, UTF-8 to the
// console's CP437, and number formatting by the shared formatter.
#include "platform/posix/LocaleText.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "platform/Platform.h"
#include "platform/virtual/Cp437.h"
#include "platform/virtual/NumberText.h"

namespace platform::posix {

namespace {
constexpr std::size_t SeparatorCapacity = 16;

bool IsUtf8(const char* codeset) {
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}
}  // namespace

bool ConvertToUtf8(const char* text, const char* codeset, char* out, std::size_t size) {
    const std::size_t length = std::strlen(text);
    if (size == 0) return false;
    if (IsUtf8(codeset)) {
        if (length + 1 > size) return false;
        std::memcpy(out, text, length + 1);
        return true;
    }
    iconv_t converter = iconv_open("UTF-8", codeset);
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(text);
    std::size_t inLeft = length;
    char* to = out;
    std::size_t outLeft = size - 1;
    const bool converted = iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
                           iconv(converter, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!converted || inLeft != 0) return false;
    *to = '\0';
    return true;
}

int ThousandsSeparatorOf(const char* localeName, char* out, int size) {
    locale_t numeric = newlocale(LC_NUMERIC_MASK, localeName, static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr)) return 0;
    char separator[SeparatorCapacity] = {};
    std::strncpy(separator, nl_langinfo_l(THOUSEP, numeric), sizeof separator - 1);
    char name[256] = {};
    std::strncpy(name, nl_langinfo_l(NL_LOCALE_NAME(LC_NUMERIC), numeric), sizeof name - 1);
    // The separator is in the codeset of the numeric locale, which LC_CTYPE of the same
    // name tells.
    locale_t described = newlocale(LC_CTYPE_MASK, name, numeric);
    if (described == static_cast<locale_t>(nullptr)) {
        freelocale(numeric);
        return 0;
    }
    char codeset[64] = {};
    std::strncpy(codeset, nl_langinfo_l(CODESET, described), sizeof codeset - 1);
    freelocale(described);
    if (separator[0] == '\0' || size <= 0) return 0;
    if (!ConvertToUtf8(separator, codeset, out, static_cast<std::size_t>(size))) return 0;
    return static_cast<int>(std::strlen(out) + 1);
}

}  // namespace platform::posix

namespace platform {

int GetLocaleInfoA(std::uint32_t, std::uint32_t type, char* data, int size) {
    if (type != LOCALE_STHOUSAND) return 0;
    char separator[posix::SeparatorCapacity * 4];
    const int length = posix::ThousandsSeparatorOf("", separator, sizeof separator);
    // An empty separator writes nothing: the caller keeps its own.
    if (length == 0) return 0;
    if (size == 0) return length;  // the size it needs
    if (data == nullptr || length > size) return 0;
    std::memcpy(data, separator, static_cast<std::size_t>(length));
    return length;
}

bool CharToOemA(const char* source, char* destination) {
    if (source == nullptr || destination == nullptr) return false;
    // Never longer than the source, so converting in place is safe too.
    Utf8ToCp437(source, destination, std::strlen(source) + 1);
    return true;
}

int GetNumberFormatA(std::uint32_t, std::uint32_t, const char* value, const NUMBERFMTA* format, char* out,
                     int size) {
    if (value == nullptr || format == nullptr || out == nullptr) return 0;
    return FormatNumberText(value, *format, out, size);
}

}  // namespace platform
