/*
 * Tests the layer that turns DOS-style names into host files: drive letters, backslashes and any
 * letter case resolve to the file that already exists. It also covers remove, rename, wildcard
 * find and the opens for data and printing, which refuse anything but a regular file. Each test
 * runs in its own scratch folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine/dosfile.h"
#include "test_support.h"

namespace {

// Runs the body with the working directory set to a scratch folder.
class DosFileTest : public testing::Test {
protected:
    kvtest::TempDir dir_;
    // Declared after dir_ because members are built in declaration order, so the folder exists
    // before the working directory moves into it.
    kvtest::WorkIn in_{dir_.path()};
};

}  // namespace

TEST_F(DosFileTest, NamesDifferingInCaseAreOneFile)
{
    kvtest::write_file("CURRENT.tim", {1, 2, 3});
    // The name is matched without regard to case and comes back in the case the file has on disk.
    EXPECT_EQ(kv::dos_path("CURRENT.TIM"), "CURRENT.tim");
    EXPECT_EQ(kv::dos_path("current.TIM"), "CURRENT.tim");
    FILE* f = kv::dos_fopen("C:current.tim", "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(kv::dos_remove("CURRENT.TIM"), 0);
    EXPECT_FALSE(kvtest::file_exists("CURRENT.tim"));
    // The second remove finds nothing and reports -1.
    EXPECT_EQ(kv::dos_remove("CURRENT.TIM"), -1);
}

TEST_F(DosFileTest, DriveLettersAndBackslashes)
{
    ASSERT_EQ(mkdir("Work", 0755), 0);
    kvtest::write_file("Work/Data.Txt", {});
    // Existing parts take their on-disk case, and a missing name is kept as typed. Any drive
    // letter is accepted, and a drive followed by a backslash starts from the host root.
    struct Case { const char* name; const char* path; } cases[] = {
        {"C:", ""},
        {"c:DATA.TXT", "DATA.TXT"},  // missing: kept as given, for creation
        {"WORK\\DATA.TXT", "Work/Data.Txt"},
        {"C:WORK\\", "Work/"},
        {"D:work\\data.txt", "Work/Data.Txt"},
        {"C:\\tmp", "/tmp"},
        {"/tmp", "/tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::dos_path(c.name), c.path) << c.name;
}

TEST_F(DosFileTest, RenameRefusesAnExistingTargetButAllowsACaseChange)
{
    kvtest::write_file("a.tim", {1});
    kvtest::write_file("b.tim", {2});
    // The target exists, so the rename fails and b.tim keeps its byte.
    EXPECT_EQ(kv::dos_rename("A.TIM", "B.TIM"), -1);
    EXPECT_EQ(kvtest::read_file("b.tim"), std::vector<uint8_t>{2});
    EXPECT_EQ(kv::dos_rename("A.TIM", "C.TIM"), 0);
    EXPECT_EQ(kvtest::read_file("C.TIM"), std::vector<uint8_t>{1});
    // Only the case differs, so this counts as a rename of the same file and succeeds.
    EXPECT_EQ(kv::dos_rename("c.tim", "c.TIM"), 0);
    EXPECT_EQ(kv::dos_rename("missing.tim", "d.tim"), -1);
}

TEST_F(DosFileTest, FindReportsCapitalsSortedAndOnlyMatches)
{
    // b.tim.bak ends in .bak and notes.txt in .txt, so neither matches *.tim, and the folder
    // dir.tim is skipped.
    for (const char* name : {"zeta.tim", "Alpha.TIM", "notes.txt", "b.tim.bak"}) kvtest::write_file(name, {});
    ASSERT_EQ(mkdir("dir.tim", 0755), 0);  // folders are not files
    EXPECT_EQ(kv::dos_find("*.tim"), (std::vector<std::string>{"ALPHA.TIM", "ZETA.TIM"}));
    EXPECT_EQ(kv::dos_find("?ETA.*"), (std::vector<std::string>{"ZETA.TIM"}));
    EXPECT_TRUE(kv::dos_find("*.none").empty());
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(kv::dos_find("nofolder\\*.tim").empty());
}

TEST_F(DosFileTest, DataFilesAreRegularFilesAndNeverWaitInTheOpen)
{
    // A FIFO under a data file's name would hang the suite in open().
    ASSERT_EQ(mkfifo("XREF.TXT", 0600), 0);
    ASSERT_EQ(mkdir("kvhelp.txt", 0755), 0);
    kvtest::write_file("KVBENCH.SCT", {'A', 7});
    EXPECT_EQ(kv::dos_fopen_data("xref.txt", "r"), nullptr);
    EXPECT_EQ(kv::dos_fopen_data("KVHELP.TXT", "r"), nullptr);
    EXPECT_EQ(kv::dos_fopen_data("missing.sct"), nullptr);
    FILE* f = kv::dos_fopen_data("kvbench.sct");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'A');
    std::fclose(f);

    // Printing: a FIFO nobody reads is not accessible; a file is appended to.
    EXPECT_EQ(kv::dos_fopen_append("XREF.TXT"), nullptr);
    // The second open appends to the first, so both pages remain.
    for (int i = 0; i < 2; ++i) {
        FILE* out = kv::dos_fopen_append("report.txt");
        ASSERT_NE(out, nullptr);
        std::fputs("page\f", out);
        EXPECT_EQ(std::fclose(out), 0);
    }
    EXPECT_EQ(kvtest::read_text("report.txt"), "page\fpage\f");
}
