// A new results file appears whole or not at all, also when two programs
// create it at once or the disk is full.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "results/results.h"
#include "test_support.h"

namespace {

class CreationTest : public testing::Test {
protected:
    kvtest::TempDir dir_;
    kvtest::WorkIn in_{dir_.path()};
};

// The names in the current folder: nothing of a temporary file may stay.
std::vector<std::string> folder()
{
    std::vector<std::string> names;
    if (DIR* d = opendir(".")) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

int32_t ticks_at(const std::vector<uint8_t>& bytes, int program, int item)
{
    const size_t at = static_cast<size_t>(program * 8 + item) * 64;
    if (bytes.size() < at + 4) return -100;
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24);
}

pid_t writer(int program, int fd_start)
{
    const pid_t pid = fork();
    if (pid == 0) {
        char go;
        if (read(fd_start, &go, 1) != 1) _exit(2);  // both start together
        const ResultRecord list[] = {make_record(program * 10, "Total: Race"), make_record(TICKS_NONE, "KVRACE")};
        _exit(record_results("R", program, list, 2) ? 0 : 1);
    }
    return pid;
}

}  // namespace

TEST_F(CreationTest, TwoWritersCreatingOneFileBothKeepTheirRecords)
{
    int failures = 0, lost = 0;
    for (int round = 0; round < 200; ++round) {
        unlink("R.tim");
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        const pid_t a = writer(4, gate[0]);
        const pid_t b = writer(1, gate[0]);
        ASSERT_EQ(write(gate[1], "ab", 2), 2);
        close(gate[0]);
        close(gate[1]);
        int sa = 0, sb = 0;
        waitpid(a, &sa, 0);
        waitpid(b, &sb, 0);
        if (!WIFEXITED(sa) || WEXITSTATUS(sa) != 0 || !WIFEXITED(sb) || WEXITSTATUS(sb) != 0) ++failures;
        const auto bytes = kvtest::read_file("R.tim");
        if (bytes.size() != 4096 || ticks_at(bytes, 4, 0) != 40 || ticks_at(bytes, 1, 0) != 10) ++lost;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(folder(), std::vector<std::string>{"R.tim"});
}

TEST_F(CreationTest, AFullDiskLeavesNoFileBehind)
{
    // A file size limit stands in for a full disk: every write past it fails.
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        const ResultRecord list[] = {make_record(7, "Total: Full"), make_record(TICKS_NONE, "KVFULL")};
        _exit(record_results("FULL", 4, list, 2) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // the lost times are reported
    EXPECT_TRUE(folder().empty());      // and no short file stays to be taken for a results file
}

TEST_F(CreationTest, AShortFileMadeElsewhereIsCompletedBeforeRecordsLandPastItsEnd)
{
    // A file cut after two records, as a kill halfway through an older
    // writer left it: program 4's records lie far past its end.
    ASSERT_EQ(open_results("S"), -1);
    close_results();
    auto whole = kvtest::read_file("S.tim");
    kvtest::write_file("S.tim", std::vector<uint8_t>(whole.begin(), whole.begin() + 128));
    const ResultRecord list[] = {make_record(3, "Total: CPU/Sort"), make_record(TICKS_NONE, "KVSORT")};
    ASSERT_TRUE(record_results("S", 4, list, 2));
    const auto bytes = kvtest::read_file("S.tim");
    ASSERT_EQ(bytes.size(), 4096u);
    for (int program = 1; program < 8; ++program) {
        if (program == 4) continue;
        for (int item = 0; item < 8; ++item) EXPECT_EQ(ticks_at(bytes, program, item), TICKS_NONE) << program << "," << item;
    }
    // The description labels are there again, not zeros.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 7 * 64 + 4), "      Other:");
    EXPECT_EQ(ticks_at(bytes, 4, 0), 3);
}
