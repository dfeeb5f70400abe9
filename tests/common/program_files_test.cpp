// Finding programs on a search path, and this program's own file.
#include "platform/common/program_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Builds a scratch tree of runnable and non-runnable entries with makeFile and checks which one
// the search picks, then checks the search without a PATH and the lookup of the test's own
// executable. The current folder and PATH belong to the whole process, so the tests that change
// them put them back for whatever runs next.
void makeFile(const fs::path& path, fs::perms permissions) {
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, permissions);
}

TEST(ProgramFiles, FindsTheFirstRunnableFileOnTheSearchPath) {
    fs::path root = scratch("search-path");
    for (const char* folder : {"a", "b", "c", "d", "here"}) fs::create_directory(root / folder);
    makeFile(root / "a" / "tool", fs::perms::owner_read | fs::perms::owner_write);  // not runnable
    fs::create_directory(root / "b" / "tool");                                      // a folder
    makeFile(root / "c" / "tool", fs::perms::owner_all);
    makeFile(root / "d" / "tool", fs::perms::owner_all);
    fs::create_symlink(root / "c" / "tool", root / "d" / "link");
    makeFile(root / "here" / "local", fs::perms::owner_all);
    const std::string a = (root / "a").string(), b = (root / "b").string(), c = (root / "c").string(),
                      d = (root / "d").string();
    struct Case {
        std::string searchPath, name;
        std::optional<std::string> found;
    };
    // Folders are tried left to right, and an unusable match does not end the search: a/tool lacks
    // the run permission and b/tool is a folder, so a:b:c:d gives c/tool.
    const Case cases[] = {
        {a + ":" + b + ":" + c + ":" + d, "tool", c + "/tool"},
        {d + ":" + c, "tool", d + "/tool"},
        {a + ":" + b, "tool", std::nullopt},
        {a + ":" + d, "link", d + "/link"},
        {c, "nothing", std::nullopt},
        {"", "tool", std::nullopt},
        {c, "", std::nullopt},
        // An empty folder in the list is the current one.
        {a + "::" + c, "local", "./local"},
        {c + ":", "local", "./local"},
        {":" + c, "tool", c + "/tool"},
    };
    fs::path before = fs::current_path();
    // The cases with an empty folder expect ./local, which exists only while the current folder is
    // "here".
    fs::current_path(root / "here");
    for (const Case& c : cases)
        EXPECT_EQ(findProgramIn(c.searchPath, c.name), c.found) << "'" << c.name << "' on '" << c.searchPath << "'";
    fs::current_path(before);
}

TEST(ProgramFiles, PathUnsetMeansTheUsualFolders) {
    const char* saved = std::getenv("PATH");
    // Copied at once, because unsetenv may invalidate the pointer that getenv returned.
    std::string path = saved ? saved : "";
    unsetenv("PATH");
    std::optional<std::string> sh = findProgramOnPath("sh");
    // PATH is restored before ASSERT_TRUE, which leaves the test at once when it fails.
    if (saved) setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(sh);
    EXPECT_TRUE(*sh == "/usr/bin/sh" || *sh == "/bin/sh") << *sh;
}

TEST(ProgramFiles, OwnExecutableIsThisTestProgram) {
    std::optional<std::string> self = ownExecutable();
    ASSERT_TRUE(self);
    EXPECT_TRUE(fs::path(*self).is_absolute()) << *self;
    // This is the built test program's file name, so renaming that program means changing this
    // line too.
    EXPECT_EQ(fs::path(*self).filename(), "emberflow-common-tests");
    EXPECT_TRUE(isRunnableFile(*self));
    std::optional<std::string> folder = ownFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, fs::path(*self).parent_path().string());
    EXPECT_FALSE(isRunnableFile(*folder)) << "a folder is no program";
}

}  // namespace
