// Every program's --help and --version, as one table: exit code 0, the
// text on standard output, the usage text of -? first and unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct Program {
    const char* name;
    const char* first_line;  // of --help
    int usage_exit;          // of -?
};

const std::vector<Program> PROGRAMS = {
    {"kvbench", "This program controls the Veltrane Benchmark Suite.", 1},
    {"kvtext", "Usage:  KVTEXT [-?] [-nNLINES]", 1},
    {"kvwindow", "Usage:  KVWINDOW [-?] [-nNLINES]", 1},
    {"kvgraph", "Usage: KVGRAPH [-?] [-xXCOUNT] [-yYCOUNT]", 1},
    {"kvsort", "Usage:  KVSORT [-?] [-nNPTS] [-p]", 1},
    {"kvfloat", "Usage:  KVFLOAT [-nNBITS] [-q|-t|-m|-s] [-r] [-f] [-g] [-?]", 1},
    {"kvdisk", "This program is a disk performance tester.", 1},
    {"kvanalyz", "Usage:  KVANALYZ [-pprog -ffile] [-sstandard]", 1},
    {"kvdesc", "Usage:  KVDESC [-pprog] -ffirst", 1},
    // The title screen has no usage text: -? is a mode it cannot set,
    // ending silently with 1; --help makes one from the manual.
    {"kvstart", "Usage:  KVSTART [MODE]", 1},
    {"kvresults", "Usage:  KVRESULTS [--csv | --json] FILE [REF]", 0},
};

TEST(Manual, HelpAndVersionOnEveryProgram)
{
    for (const Program& p : PROGRAMS) {
        kvtest::TempDir dir;
        kvtest::RunOptions o;
        o.cwd = dir.path();
        o.timeout_seconds = 20;
        const auto usage = kvtest::run_program(p.name, {"-?"}, o);
        EXPECT_EQ(usage.exit_code, p.usage_exit) << p.name;

        // Also behind other arguments, which are then not acted on.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-n5", "--help"}}) {
            const auto help = kvtest::run_program(p.name, args, o);
            EXPECT_EQ(help.exit_code, 0) << p.name << " " << args.size();
            EXPECT_EQ(help.err, "") << p.name;
            EXPECT_EQ(help.out.substr(0, help.out.find('\n')), p.first_line) << p.name;
            EXPECT_EQ(help.out.compare(0, usage.out.size(), usage.out), 0) << p.name << ": -? text first, unchanged";
            EXPECT_NE(help.out.find("\nMore options:\n"), std::string::npos) << p.name;
            EXPECT_NE(help.out.find("\n  --version   "), std::string::npos) << p.name;
            EXPECT_NE(help.out.find("\nSee also: man " + std::string(p.name) + "\n"), std::string::npos) << p.name;
        }
        const auto version = kvtest::run_program(p.name, {"--version"}, o);
        EXPECT_EQ(version.exit_code, 0) << p.name;
        EXPECT_EQ(version.out, std::string(p.name) + " (Veltrane System Benchmarks) 1.00\n");
        EXPECT_EQ(version.err, "") << p.name;
    }
}

TEST(Manual, HelpNamesTheSuitesOwnOptionsAndTheEnvironment)
{
    struct Case {
        const char* program;
        std::vector<std::string> lines;  // each at the start of a line of --help
    };
    const std::vector<Case> cases = {
        {"kvsort", {"  -FNAME      record the times", "  -A, -B      no table", "  KVREPEAT    ", "  KVCLOCK     "}},
        {"kvdisk", {"  -B          no table", "  KVDISK      the folder of kvdisk's work files"}},
        {"kvanalyz", {"  PRINTER     where kvanalyz prints", "  KVGRAPH     "}},
        {"kvdesc", {"  --detect    fill the lines", "  KVSYSROOT   "}},
    };
    for (const auto& c : cases) {
        const auto help = kvtest::run_program(c.program, {"--help"});
        for (const auto& line : c.lines)
            EXPECT_NE(help.out.find("\n" + line), std::string::npos) << c.program << ": " << line << "\n" << help.out;
    }
    // The console programs say nothing of a screen they never show.
    EXPECT_EQ(kvtest::run_program("kvsort", {"--help"}).out.find("KVDISPLAY"), std::string::npos);
}

TEST(Manual, HelpDoesNothingElse)
{
    // kvbench without a name clears CURRENT.TIM; --help must not get there.
    kvtest::TempDir dir;
    kvtest::write_file(dir.file("CURRENT.TIM"), std::vector<uint8_t>(4096, 0));
    kvtest::RunOptions o;
    o.cwd = dir.path();
    for (const char* arg : {"--help", "--version"}) {
        EXPECT_EQ(kvtest::run_program("kvbench", {arg}, o).exit_code, 0);
        EXPECT_TRUE(kvtest::file_exists(dir.file("CURRENT.TIM"))) << arg;
    }
    // After "--" it is a file name to kvresults, not the option.
    const auto named = kvtest::run_program("kvresults", {"--", "--help"}, o);
    EXPECT_EQ(named.exit_code, 2);
    EXPECT_EQ(named.out, "");
}

}  // namespace
