// The form in which names reach the wide file calls.
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/Win32Support.h"

namespace {

TEST(RealWidePath, TakesTheLongFormOnlyWhereThePlainOneFails) {
    const std::string folder(260, 'f');
    struct Case {
        std::string Name;
        std::wstring Wanted;
    };
    const std::wstring wideFolder(260, L'f');
    const Case cases[] = {
        {"short.pop", L"short.pop"},
        {"C:/short/Папка.pop", L"C:/short/Папка.pop"},  // the plain form takes '/' as it is
        {"C:\\" + folder + "\\x.pop", L"\\\\?\\C:\\" + wideFolder + L"\\x.pop"},
        {"C:/" + folder + "/./y/../x.pop", L"\\\\?\\C:\\" + wideFolder + L"\\x.pop"},
        {"\\\\server\\share\\" + folder, L"\\\\?\\UNC\\server\\share\\" + wideFolder},
        {"\\\\?\\C:\\" + folder, L"\\\\?\\C:\\" + wideFolder},
    };
    static wchar_t out[platform::win32::WidePathSize];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(platform::win32::WidePath(c.Name.c_str(), out, platform::win32::WidePathSize));
        EXPECT_TRUE(std::wstring(out) == c.Wanted);
    }
    // C3 opens a character of two bytes, and a space cannot be the second.
    EXPECT_FALSE(platform::win32::WidePath("not \xC3 UTF-8", out, platform::win32::WidePathSize));
    // 263 characters do not fit in 100: the call must fail and not cut the name.
    EXPECT_FALSE(platform::win32::WidePath(("C:\\" + folder).c_str(), out, 100));
}

}  // namespace
