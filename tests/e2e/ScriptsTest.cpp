// The set-up scripts as a user who is not root meets them: every package that is missing
// is named at once, with every step its install needs.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of stand-ins for dpkg-query and dpkg: nothing installed, no foreign architecture.
void WriteStandIns(const std::string& folder) {
    for (const char* tool : {"dpkg-query", "dpkg"}) {
        const std::string path = folder + "/" + tool;
        std::ofstream(path) << "#!/bin/sh\nexit 1\n";
        ::chmod(path.c_str(), 0755);
    }
}

TEST(Scripts, AUserWhoIsNotRootIsToldEveryMissingPackageAndTheArchitectureStep) {
    char folder[] = "/tmp/quendle-scripts-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ::chmod(folder, 0777);
    WriteStandIns(folder);
    const std::string err = std::string(folder) + "/err";
    // A copy the other user can read, wherever the source tree lies.
    const std::string copy = std::string(folder) + "/packages.sh";
    std::ofstream(copy) << ReadAll(std::string(QUENDLE_SOURCE_DIR) + "/scripts/packages.sh");
    ::chmod(copy.c_str(), 0644);
    const std::string script = ". " + copy + "; need_packages cmake g++-mingw-w64-i686 wine32:i386";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0)) ::_exit(100);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(e, 2);
        std::string path = std::string("PATH=") + folder + ":/usr/bin:/bin";
        char* environment[] = {path.data(), nullptr};
        ::execle("/bin/bash", "bash", "-c", script.c_str(), nullptr, environment);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string told = ReadAll(err);
    EXPECT_NE(told.find("needs these Debian packages: cmake g++-mingw-w64-i686 wine32:i386"), std::string::npos)
        << told;
    EXPECT_NE(told.find("sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install cmake "
                        "g++-mingw-w64-i686 wine32:i386"),
              std::string::npos)
        << told;
    std::remove(err.c_str());
    std::remove(copy.c_str());
    for (const char* tool : {"dpkg-query", "dpkg"}) std::remove((std::string(folder) + "/" + tool).c_str());
    ::rmdir(folder);
}

}  // namespace
