// The extension that the save dialogs of both layers add to a name typed without one.
#include "platform/FileFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileFilter, DefaultExtensionComesFromASinglePlainPattern) {
    struct Case {
        const char* Patterns;
        const char* Extension;
    };
    const Case cases[] = {
        {"*.pop", "pop"}, {"*.POP", "POP"}, {"*", ""},        {"*.*", ""},      {"*.pop;*.txt", ""},
        {"*.p?p", ""},    {"*.", ""},       {"a.pop", ""},    {"*.tar.gz", ""}, {"", ""},
        {"*.a/b", ""},    {"*.p p", ""},
    };
    for (const Case& c : cases) {
        // "description\0patterns\0\0"
        const std::string filter = std::string("Files") + '\0' + c.Patterns + '\0' + '\0';
        EXPECT_EQ(platform::FilterDefaultExtension(filter.c_str()), c.Extension) << c.Patterns;
    }
    EXPECT_EQ(platform::FilterDefaultExtension(nullptr), "");
    EXPECT_EQ(platform::FilterDefaultExtension(""), "");
}

}  // namespace
