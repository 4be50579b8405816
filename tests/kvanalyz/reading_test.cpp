// The analyzer only reads: no view creates, copies or rewrites a file, a
// name that names no results file is a machine without data, and a machine
// chosen from the list is the very file the list showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analyz_fixture.h"

namespace {

using anztest::DOWN;
using anztest::END;
using anztest::ENTER;
using anztest::ESC;
using anztest::UP;
using kvtest::SnapScreen;

// The files of the folder (not the snapshots) with their bytes.
std::map<std::string, std::vector<uint8_t>> files_in(const kvtest::TempDir& dir)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name != "snap") files[name] = kvtest::read_file(e.path().string());
    }
    return files;
}

std::vector<std::string> names_of(const std::map<std::string, std::vector<uint8_t>>& files)
{
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.first);
    return names;
}

std::string times(int n, const std::string& key)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

TEST(ReadingOnly, NoViewCreatesOrChangesAFile)
{
    kvtest::TempDir dir;
    anztest::current_machine().save(dir.file("CURRENT.tim"));
    // Listed as M.X.TIM; a name cut at its first '.' would mean M.tim.
    anztest::reference_machine().save(dir.file("m.x.tim"));
    kvtest::write_file(dir.file("report.prn"), {});
    const auto before = files_in(dir);

    const std::string out = times(4, ESC);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string keys;
    };
    const std::vector<Case> cases = {
        {"a missing reference beside a benchmark's table", {"-P4", "-FCURRENT", "-SMISSING"}, ENTER},
        {"a missing current machine", {"-P4", "-FNOTHERE", "-SCURRENT"}, ENTER},
        {"neither there, the description", {"-P0", "-FNOTHERE.TIM", "-Smissing.tim"}, " " + out},
        {"the reference alone", {"-FNOTHERE", "-SMISSING"}, times(4, UP) + ENTER + " " + out},
        {"the comparison alone", {"-FNOTHERE", "-SMISSING"}, times(2, UP) + ENTER + " " + out},
        {"the text comparison", {"-FNOTHERE", "-SMISSING"}, UP + ENTER + " " + out},
        {"the chart", {"-FNOTHERE", "-SMISSING"}, ENTER + " " + out},
        {"the printed report", {"-FNOTHERE", "-SMISSING"}, DOWN + ENTER + out},
        // The bar over every name, M.X.TIM chosen and displayed.
        {"the machine list", {}, times(5, UP) + ENTER + END + ENTER + DOWN + ENTER + out},
    };
    for (const auto& c : cases) {
        auto r = anztest::run_analyzer(dir, c.args, c.keys, {{"PRINTER", "report.prn"}, {"KVGRAPH", "16"}});
        EXPECT_EQ(r.result.exit_code, 0) << c.what << "\n" << r.result.err;
        const auto after = files_in(dir);
        EXPECT_EQ(names_of(after), names_of(before)) << c.what;
        for (const auto& [name, bytes] : before) {
            if (name != "report.prn" && after.contains(name)) {
                EXPECT_TRUE(after.at(name) == bytes) << c.what << ": " << name;
            }
        }
        // Each case answers for its own files.
        for (const auto& [name, bytes] : after)
            if (!before.contains(name)) std::filesystem::remove(dir.file(name));
    }
    // Neither machine has data: the report lists none of their rows.
    const std::string report = kvtest::read_text(dir.file("report.prn"));
    EXPECT_NE(report.find("   MISSING   NOTHERE  % of Ref.\nOverall index: none (no programs in common)\n\f"),
              std::string::npos)
        << report;
}

TEST(ReadingOnly, AMachineChosenFromTheListIsThatVeryFile)
{
    kvtest::TempDir dir;
    anztest::ResultsFile own;
    own.save(dir.file("IBMAT339.TIM"));
    anztest::current_machine().save(dir.file("M.TIM"));      // 10 seconds of text scrolling
    anztest::reference_machine().save(dir.file("m.x.tim"));  // 20 seconds
    // The list: IBMAT339.TIM, M.TIM, M.X.TIM. The last becomes the
    // reference and is displayed.
    auto r = anztest::run_analyzer(dir, {}, times(5, UP) + ENTER + END + ENTER + DOWN + ENTER + ESC + ESC);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    ASSERT_EQ(r.shots.size(), 12u) << "one screen before each key";
    const SnapScreen* list = r.shots.last_with("*.tim");  // after End
    ASSERT_TRUE(list) << r.shots.listing();
    EXPECT_TRUE(list->region_is(4, 2, R"(
┌*.tim───────┐
│IBMAT339.TIM│
│M.TIM       │
│M.X.TIM     │
└────────────┘
)"));
    EXPECT_EQ(list->attr(7, 3), 0x30) << "the bar on M.X.TIM";
    const SnapScreen* table = r.shots.first_with("% of Ref", list);
    ASSERT_TRUE(table) << r.shots.listing();
    EXPECT_EQ(table->text(9, 8, 63), "           Total: Text Scrolling:     20.00     N/A       N/A  ");
    EXPECT_EQ(kvtest::read_file(dir.file("M.TIM")), anztest::current_machine().bytes());
}

}  // namespace
