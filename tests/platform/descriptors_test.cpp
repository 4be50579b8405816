// What a program is handed by whoever starts it: closed standard
// descriptors, and a KVMACHINE that names something other than a machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace {

struct Ended {
    int exit_code = -1;
    int signal = 0;
    std::string out;
};

// Runs a built program headless in dir with its output in a file; prepare
// runs in the child before the program starts (to close or open
// descriptors).
template <typename Prepare>
Ended run(const kvtest::TempDir& dir, const std::vector<std::string>& args, Prepare prepare)
{
    const std::string out_path = dir.file("out.txt");
    const std::string program = kvtest::bin_dir() + args[0];
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(out, 1);
        dup2(out, 2);
        close(out);
        setenv("KVDISPLAY", "none", 1);
        unsetenv("KVMACHINE");
        alarm(30);
        prepare();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (size_t i = 1; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Ended e;
    if (WIFEXITED(status)) e.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    e.out = kvtest::read_text(out_path);
    return e;
}

}  // namespace

TEST(Descriptors, WithStandardInputClosedTheSuiteEndsAsWithoutInput)
{
    // The machine's memory must not become descriptor 0, where its bytes
    // would be read as keys.
    kvtest::TempDir dir;
    const Ended e = run(dir, {"kvbench", "A"}, [] { close(0); });
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.exit_code, 4) << e.out;
    EXPECT_NE(e.out.find("kvbench: no more keyboard input"), std::string::npos) << e.out;
}

TEST(Descriptors, AMachineThatDoesNotFitIsIgnored)
{
    kvtest::TempDir dir;
    for (size_t size : {size_t{0}, size_t{100}}) {
        kvtest::write_file(dir.file("e"), std::vector<uint8_t>(size, 0));
        const std::string path = dir.file("e");
        const Ended e = run(dir, {"kvsort", "-n5"}, [&] {
            const int fd = open(path.c_str(), O_RDWR);
            if (fd != 3) dup2(fd, 3);
            const int bell = eventfd(0, 0);  // a real doorbell: only the memory is wrong
            if (bell != 4) dup2(bell, 4);
            setenv("KVMACHINE", "3,4", 1);
        });
        EXPECT_EQ(e.signal, 0) << size;
        EXPECT_EQ(e.exit_code, 0) << size << e.out;
        EXPECT_NE(e.out.find("Total: CPU/Sort"), std::string::npos) << e.out;
        EXPECT_EQ(kvtest::read_file(path).size(), size);  // and the file is left as it was
    }
}
