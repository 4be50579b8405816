// The description read from the system, fed from folders that stand in for
// /proc, /sys and /etc, so that what is found does not depend on the
// machine the tests run on; and once from the real system.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gnu/libc-version.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "kvdesc/detect.h"
#include "results/results.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kvtest::RunOptions;
using kvtest::RunResult;
using kvtest::TempDir;

const char* const LABELS[8] = {"     System:", "        CPU:", "Coprocessor:", "     Memory:",
                               "      Video:", "       Disk:", "   Software:", "      Other:"};

// A root folder written file by file.
class FakeRoot {
public:
    // Names given to the methods below start with '/' and are appended to this folder, so
    // "/proc/cpuinfo" lands inside the temporary root.
    const std::string& path() const { return dir_.path(); }
    // Creates any missing parent folders first and writes the text in binary, so no newline is
    // translated. Each method returns the root itself, which lets a whole machine be built in one
    // chain of calls.
    FakeRoot& file(const std::string& name, const std::string& text)
    {
        fs::create_directories(fs::path(path() + name).parent_path());
        std::ofstream(path() + name, std::ios::binary) << text;
        return *this;
    }
    // The target is stored as given, so a relative target such as "../dm-1" resolves from the
    // link's own folder, as in the links that sysfs and /dev/mapper hold.
    FakeRoot& link(const std::string& name, const std::string& target)
    {
        fs::create_directories(fs::path(path() + name).parent_path());
        fs::create_symlink(target, path() + name);
        return *this;
    }
    // Makes a folder that exists only to be listed, such as a device-mapper slave entry.
    FakeRoot& folder(const std::string& name)
    {
        fs::create_directories(path() + name);
        return *this;
    }

private:
    TempDir dir_;
};

// Builds one processor stanza in /proc/cpuinfo form, ending in the blank line that separates
// stanzas. All stanzas share physical id 0, so the core ids passed in decide how many cores are
// counted.
std::string cpu_block(int n, int core, const char* model, const char* flags)
{
    return "processor\t: " + std::to_string(n) + "\nvendor_id\t: GenuineIntel\nmodel name\t: " + model +
           "\ncpu MHz\t\t: 800.000\nphysical id\t: 0\ncore id\t\t: " + std::to_string(core) + "\nflags\t\t: " + flags +
           "\n\n";
}

// A laptop: four threads on two cores, DMI names, an NVMe drive under LVM
// holding the disk folder (whose name has a blank), Debian.
void laptop(FakeRoot& r, const std::string& disk_folder)
{
    const char* model = "Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz";
    const char* flags = "fpu vme de pse tsc mmx fxsr sse sse2 ss ht pni pclmulqdq ssse3 fma cx16 sse4_1 sse4_2 avx avx2";
    std::string info;
    // Core ids 0, 1, 0, 1 over processors 0 to 3 give 2 cores and 4 threads, as the laptop's
    // expected CPU line says.
    for (int n = 0; n < 4; ++n) info += cpu_block(n, n % 2, model, flags);
    std::string escaped;
    // /proc/mounts writes a blank in a path as the octal escape \040. So "my disk" is listed as
    // "my\040disk", and the detector must undo the escape to match the folder.
    for (char c : disk_folder) escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
    // The disk chain the detector walks: the mount names /dev/mapper/vg-home, a link to dm-1, and
    // dm-1's sysfs folder lists nvme0n1p3 as its slave. That partition sits under nvme0n1, whose
    // device/model gives the name, with its trailing blanks trimmed in the expected value. 4000000
    // kHz gives 4.00 GHz, and 16303524 kB / 1048576 gives 15.5 GiB.
    r.file("/proc/cpuinfo", info)
        .file("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4000000\n")
        .file("/proc/meminfo", "MemTotal:       16303524 kB\nMemFree:         1234567 kB\n")
        .file("/sys/class/dmi/id/sys_vendor", "LENOVO\n")
        .file("/sys/class/dmi/id/product_name", "20KHCTO1WW\n")
        .file("/etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                 "VERSION_ID=\"12\"\nID=debian\n")
        .file("/proc/sys/kernel/ostype", "Linux\n")
        .file("/proc/sys/kernel/osrelease", "6.1.0-18-amd64\n")
        .file("/proc/mounts", "sysfs /sys sysfs rw 0 0\n/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
                              "/dev/mapper/vg-home " + escaped + " xfs rw 0 0\n")
        .file("/dev/dm-1", "")
        .link("/dev/mapper/vg-home", "../dm-1")
        .link("/sys/class/block/dm-1", "../../devices/virtual/block/dm-1")
        .folder("/sys/devices/virtual/block/dm-1/slaves/nvme0n1p3")
        .link("/sys/class/block/nvme0n1p3", "../../devices/pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p3")
        .file("/sys/devices/pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p3/partition", "3\n")
        .file("/sys/devices/pci0000:00/nvme/nvme0/nvme0n1/device/model", "Samsung SSD 970 EVO Plus 1TB            \n");
}

// A board without DMI: the device tree names it, cpuinfo has no model and
// no topology (the kernel's tree has it), an SD card, os-release only
// under /usr/lib and no kernel files (uname's answer is used).
void board(FakeRoot& r)
{
    std::string info;
    // There are no model name or core id lines here, so the cores come from the topology files
    // written below.
    for (int n = 0; n < 4; ++n)
        info += "processor\t: " + std::to_string(n) + "\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd evtstrm crc32 cpuid\n"
                "CPU implementer\t: 0x41\nCPU part\t: 0xd08\n\n";
    info += "Hardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n";
    // The explicit length keeps the trailing NUL that the device tree string carries (31 = 30
    // characters + NUL). The expected System line shows it stripped.
    r.file("/proc/cpuinfo", info).file("/sys/firmware/devicetree/base/model", std::string("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    for (int n = 0; n < 4; ++n) {
        // Core ids 0 to 3 in one package give 4 cores and 4 threads.
        const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(n) + "/topology/";
        r.file(dir + "core_id", std::to_string(n) + "\n").file(dir + "physical_package_id", "0\n");
    }
    // 1800000 kHz gives 1.80 GHz and 3882924 kB gives 3.7 GiB. Two mounts claim "/", and the
    // expected Disk line comes from mmcblk0p2, whose parent's device/name holds the card's name.
    // With no kernel files, the Software line takes the kernel from the sources instead.
    r.file("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "1800000\n")
        .file("/proc/meminfo", "MemTotal:        3882924 kB\n")
        .file("/usr/lib/os-release", "NAME=\"Alpine Linux\"\nVERSION_ID=3.19.1\nPRETTY_NAME=\"Alpine Linux v3.19\"\n")
        .file("/proc/mounts", "/dev/root / ext4 rw 0 0\n/dev/mmcblk0p2 / ext4 rw 0 0\n")
        .link("/sys/class/block/mmcblk0p2", "../../devices/platform/mmc/mmcblk0/mmcblk0p2")
        .file("/sys/devices/platform/mmc/mmcblk0/mmcblk0p2/partition", "2\n")
        .file("/sys/devices/platform/mmc/mmcblk0/device/name", "SN64G\n");
}

// A firmware that fills in nothing, and a CPU with a name too long for its
// line, with marks in UTF-8 (one that code page 437 has, as its byte, one
// it has not, dropped), a tab and a control byte in it.
void odd_machine(FakeRoot& r)
{
    // The model carries two multi-byte marks, a tab and a control byte. The expected CPU line
    // keeps one mark as its single code page 437 byte, drops the other mark and the control byte,
    // and turns the tab into a blank.
    const char* model = "Intel(R) Xeon(R) Platinum\xC2\xAE 8375C\ttag\xC3\xA9\x01 CPU @ 2.90GHz";
    std::string info;
    // Core ids n/2 put two threads on each of 32 cores, giving 64 threads, which the expected line
    // shows in the short form 32C/64T.
    for (int n = 0; n < 64; ++n) info += cpu_block(n, n / 2, model, "fpu sse sse2 ssse3 avx512f");
    // The expected System line is empty for these DMI texts. With only a PRETTY_NAME, the Software
    // line has no distribution part, and an overlay root gives only its file system type.
    r.file("/proc/cpuinfo", info)
        .file("/sys/class/dmi/id/sys_vendor", "To Be Filled By O.E.M.\n")
        .file("/sys/class/dmi/id/product_name", "System Product Name\n")
        .file("/etc/os-release", "PRETTY_NAME=\"A distribution whose name goes on and on and on and on\"\n")
        .file("/proc/mounts", "overlay / overlay rw 0 0\n");
}

// Everything not read from the root is fixed here, so only the root-derived lines differ between
// cases. disk_folder names the folder whose disk is described.
DetectSources sources_for(const FakeRoot& r, const std::string& disk_folder)
{
    DetectSources s;
    s.root = r.path();
    s.disk_folder = disk_folder;
    s.adapter = "EGA";
    s.display = "terminal xterm 100x30";
    s.libc = "glibc 2.36";
    s.kernel = "Linux 6.6.31-v8+";
    s.build = "Veltrane System Benchmarks 1.00, -O2, GCC 12.2";
    return s;
}

TEST(Detect, FakeRootsGiveWhatTheyHoldAndNothingMore)
{
    TempDir disk;
    const std::string folder = disk.path() + "/my disk";
    fs::create_directories(folder);
    FakeRoot a, b, c, empty;
    // The canonical path is the one the mounts entry must name, since the temporary folder's path
    // may pass through links.
    laptop(a, fs::canonical(folder).string());
    board(b);
    odd_machine(c);
    struct Case {
        const char* name;
        const FakeRoot& root;
        DetectedValues expected;
    };
    const Case cases[] = {
        {"laptop", a,
         {"LENOVO 20KHCTO1WW", "Core i7-8550U, 2 cores, 4 threads, 4.00 GHz", "x87, SSE to SSE4.2, AVX, AVX2, FMA3",
          "15.5 GiB", "EGA, terminal xterm 100x30", "Samsung SSD 970 EVO Plus 1TB, xfs",
          "Debian 12, Linux 6.1.0-18-amd64, glibc 2.36", "Veltrane System Benchmarks 1.00, -O2, GCC 12.2"}},
        {"board", b,
         {"Raspberry Pi 4 Model B Rev 1.4", "4 cores, 4 threads, 1.80 GHz", "FP, NEON", "3.7 GiB",
          "EGA, terminal xterm 100x30", "SN64G, ext4", "Alpine 3.19.1, Linux 6.6.31-v8+, glibc 2.36",
          "Veltrane System Benchmarks 1.00, -O2, GCC 12.2"}},
        {"odd machine", c,
         {"", "Xeon Platinum 8375C tag\x82, 32C/64T, 2.90 GHz", "x87, SSE, SSE2, SSSE3, AVX-512", "",
          "EGA, terminal xterm 100x30", "overlay", "Linux 6.6.31-v8+, glibc 2.36",
          "Veltrane System Benchmarks 1.00, -O2, GCC 12.2"}},
        {"nothing at all", empty,
         {"", "", "", "", "EGA, terminal xterm 100x30", "", "Linux 6.6.31-v8+, glibc 2.36",
          "Veltrane System Benchmarks 1.00, -O2, GCC 12.2"}},
    };
    for (const Case& k : cases) {
        // The same folder is passed for every root, but it is a mount point only in the laptop's
        // list. The other roots describe the disk of their "/" mount, if they have one.
        const DetectedValues v = detect_values(sources_for(k.root, folder));
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(v[i], k.expected[i]) << k.name << ", line " << i;
            // The label, one blank and the value must together fit the 59-column field.
            EXPECT_LE(std::strlen(LABELS[i]) + 1 + v[i].size(), 59u) << k.name << ", line " << i;
        }
    }
}

TEST(Detect, EveryValueFitsItsLineAndIsCutAtAWord)
{
    FakeRoot r;
    const std::string words = "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa Lambda";
    const std::string one_word(80, 'W');
    // The vendor words run past the System line's room, and the 80-character word has no break in
    // it at all.
    r.file("/sys/class/dmi/id/sys_vendor", words + "\n")
        .file("/sys/class/dmi/id/product_name", one_word + "\n")
        .file("/proc/cpuinfo", "processor : 0\nmodel name : " + one_word + "\n")
        .file("/etc/os-release", "PRETTY_NAME=\"" + words + "\"\nNAME=\"" + words + "\"\n");
    DetectSources s = sources_for(r, "/");
    s.display = "terminal " + words;
    s.build = words + ", " + words;
    s.kernel = "Linux " + one_word;
    const DetectedValues v = detect_values(s);
    EXPECT_EQ(v[0], "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta");  // 46 would split Iota
    EXPECT_EQ(v[1], std::string(36, 'W') + ", 1 thread");  // a single word is cut where the room ends
    // "EGA, terminal " plus five words is 44 columns; adding Zeta would make 49, past the 46.
    EXPECT_EQ(v[4], "EGA, terminal Alpha Beta Gamma Delta Epsilon");
    for (int i = 0; i < 8; ++i) {
        // This is 46 for every line, as all the labels are 12 columns.
        const size_t room = 59 - std::strlen(LABELS[i]) - 1;
        EXPECT_LE(v[i].size(), room) << i;
        if (!v[i].empty()) {
            // A cut must not leave a blank, separator or opening bracket at the end of a value.
            EXPECT_EQ(std::string(" ,;:/-(+").find(v[i].back()), std::string::npos) << i << ": " << v[i];
            EXPECT_NE(v[i].front(), ' ') << i;
        }
        // No control bytes survive, whatever the sources held.
        for (char ch : v[i]) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << i;
    }
}

TEST(Detect, FillsOnlyLinesThatHoldNothingButTheirLabel)
{
    char texts[8][RESULT_TEXT_SIZE];
    const char* initial[8] = {"     System:",   "        CPU: typed by hand", "Coprocessor:   ", "     Memory:",
                              "      Video:x", "       Disk:",               "",                "      Other:"};
    for (int i = 0; i < 8; ++i) {
        // Filling with '#' before copying shows afterwards which fields were rewritten: past a
        // typed line's NUL the '#' bytes stay, while a filled line's are zero.
        std::memset(texts[i], '#', RESULT_TEXT_SIZE);
        std::strcpy(texts[i], initial[i]);
    }
    char* lines[8];
    for (int i = 0; i < 8; ++i) lines[i] = texts[i];
    // Memory's value is empty, so its line is not filled even though it holds only its label. The
    // 60-character disk value is cut to 46, so the line ends at column 59.
    DetectedValues values = {"Vel 386", "80386", "80387", "", "VGA", std::string(60, 'D'), "DOS", "Other things"};
    // Four lines are filled: System, Coprocessor, Disk and Other.
    EXPECT_EQ(fill_detected(lines, values), 4);
    EXPECT_STREQ(texts[0], "     System: Vel 386");
    EXPECT_STREQ(texts[1], "        CPU: typed by hand");
    EXPECT_STREQ(texts[2], "Coprocessor: 80387");  // trailing blanks are still only the label
    EXPECT_STREQ(texts[3], "     Memory:");        // nothing found: left as it was
    EXPECT_STREQ(texts[4], "      Video:x");
    EXPECT_STREQ(texts[5], ("       Disk: " + std::string(46, 'D')).c_str());  // cut to the 59 columns
    EXPECT_STREQ(texts[6], "");                                           // an emptied line is the user's
    EXPECT_STREQ(texts[7], "      Other: Other things");
    // Filled lines end inside their field, the rest of it zero.
    for (int i : {0, 2, 5, 7}) EXPECT_EQ(texts[i][RESULT_TEXT_SIZE - 1], '\0') << i;
    // Typed lines keep every byte.
    EXPECT_EQ(texts[1][RESULT_TEXT_SIZE - 1], '#');
}

struct Record {
    int32_t ticks;
    std::string text;
};

// Records are 64 bytes, eight per program, so program 4's first record starts at (4 * 8 + 0) * 64
// = 2048. A file too short for the record gives zero ticks and no text, and strnlen stops at the
// field's end when there is no NUL.
Record record_at(const std::vector<uint8_t>& file, int program, int item)
{
    const size_t at = static_cast<size_t>(program * 8 + item) * 64;
    if (file.size() < at + 64) return {0, ""};
    ResultRecord r = decode_record(&file[at]);
    return {r.ticks, std::string(r.text, strnlen(r.text, RESULT_TEXT_SIZE))};
}

class DetectProgram : public testing::Test {
protected:
    // Runs kvdesc in the fixture's folder with only the given variables added, so the results file
    // lands in dir.
    RunResult run(const std::vector<std::string>& args, std::vector<std::pair<std::string, std::string>> env)
    {
        RunOptions o;
        o.cwd = dir.path();
        o.env = std::move(env);
        return kvtest::run_program("kvdesc", args, o);
    }
    TempDir dir;
};

TEST_F(DetectProgram, DetectFillsTheLabelsFromTheRootAndSaves)
{
    const std::string folder = dir.path() + "/my disk";
    fs::create_directories(folder);
    FakeRoot root;
    laptop(root, fs::canonical(folder).string());
    {
        // open_results and the record calls act on the working folder, so they run inside dir.
        kvtest::WorkIn in(dir.path());
        ASSERT_NE(open_results("mach"), 0);
        // This line holds more than its label, so the detector must leave it alone even though it
        // has no description mark.
        ResultRecord typed = make_record(TICKS_NONE, "        CPU: my own words");
        ResultRecord time = make_record(91, "Total: CPU/Sort");
        write_record(0, 1, &typed);
        // A timing record of program 4, which shows that detection writes only program 0's
        // records.
        write_record(4, 0, &time);
        close_results();
    }
    const std::vector<uint8_t> before = kvtest::read_file(dir.file("mach.tim"));
    // KVDISK sets the folder whose disk is described, and KVADAPTER sets the adapter named on the
    // Video line.
    RunResult r = run({"-Fmach", "--detect"}, {{"KVSYSROOT", root.path()}, {"KVDISK", folder}, {"KVADAPTER", "hercules"}});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::vector<uint8_t> after = kvtest::read_file(dir.file("mach.tim"));
    // Eight programs of eight 64-byte records make 4096 bytes.
    ASSERT_EQ(after.size(), 4096u);
    const std::string expected[8] = {"     System: LENOVO 20KHCTO1WW",
                                     "        CPU: my own words",
                                     "Coprocessor: x87, SSE to SSE4.2, AVX, AVX2, FMA3",
                                     "     Memory: 15.5 GiB",
                                     "      Video: Hercules, headless",
                                     "       Disk: Samsung SSD 970 EVO Plus 1TB, xfs",
                                     std::string("   Software: Debian 12, Linux 6.1.0-18-amd64, glibc ") + gnu_get_libc_version(),
                                     ""};
    std::string shown;
    for (int i = 0; i < 8; ++i) {
        const Record rec = record_at(after, 0, i);
        // Every record of program 0 carries the description mark afterwards, the typed CPU line
        // included.
        EXPECT_EQ(rec.ticks, TICKS_DESCRIPTION) << i;
        // The Other line holds build details that vary from build to build, so it is checked only
        // by its start below.
        if (i < 7) {
            EXPECT_EQ(rec.text, expected[i]) << i;
        }
        shown += rec.text + "\n";
    }
    EXPECT_EQ(record_at(after, 0, 7).text.rfind("      Other: Veltrane System Benchmarks 1.00, -O", 0), 0u);
    EXPECT_EQ(r.out, shown);  // the lines as saved
    // Only the description changed.
    EXPECT_TRUE(std::equal(after.begin() + 512, after.end(), before.begin() + 512));

    // Run again: every line is now the user's, nothing changes but the marks.
    r = run({"-fmach", "--DETECT"}, {{"KVSYSROOT", dir.path()}});
    // The second run uses a root with no system files, and every line already holds more than its
    // label. So no byte changes, and the lower-case -f and upper-case --DETECT are accepted.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(kvtest::read_file(dir.file("mach.tim")), after);
}

TEST_F(DetectProgram, DetectRefusesOtherProgramNumbersAndReportsFilesItCannotOpen)
{
    {
        kvtest::WorkIn in(dir.path());
        ASSERT_NE(open_results("mach"), 0);
        ResultRecord time = make_record(91, "Total: CPU/Sort");
        write_record(4, 0, &time);
        close_results();
    }
    const std::vector<uint8_t> before = kvtest::read_file(dir.file("mach.tim"));
    // Detection works on program 0 only: with -p4 the usage text is shown and the file keeps every
    // byte.
    RunResult r = run({"-fmach", "-p4", "--detect"}, {});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("Usage:  KVDESC", 0), 0u) << r.out;
    EXPECT_EQ(kvtest::read_file(dir.file("mach.tim")), before);

    // A folder that does not exist gives exit code 2, and the message names the path as it was
    // typed.
    r = run({"-fno/such/folder/mach", "--detect"}, {});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "Unable to open or create the results file 'no/such/folder/mach'.\n");
}

TEST_F(DetectProgram, OnThisSystemTheLinesAreFilledAndFit)
{
    // KVSYSROOT is removed from the environment, so the real /proc, /sys and /etc are read.
    RunResult r = run({"-fmach", "--detect"}, {{"KVSYSROOT", kvtest::UNSET}});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::vector<uint8_t> file = kvtest::read_file(dir.file("mach.tim"));
    for (int i = 0; i < 8; ++i) {
        const Record rec = record_at(file, 0, i);
        EXPECT_LE(rec.text.size(), 59u) << rec.text;
        // Each saved line starts with its label.
        EXPECT_EQ(rec.text.rfind(LABELS[i], 0), 0u) << rec.text;
        // Every Linux reports its processors, memory, kernel and C library;
        // the video and build lines are the suite's own. DMI names and a
        // disk's model depend on the machine.
        if (i == 1 || i == 3 || i == 4 || i == 6 || i == 7) {
            EXPECT_GT(rec.text.size(), std::strlen(LABELS[i]) + 1) << rec.text;
        }
    }
}

TEST(DetectTerminal, TheVideoLineNamesTheTerminalAndItsSize)
{
    if (!kvtest::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    kvtest::Tmux tmux("kvdetect");
    // Output goes to a file, so standard output is not the terminal. The shell then records the
    // exit code and the pane's TERM, and sleeps to keep the pane open while the files are read.
    const std::string shell = "cd '" + dir.path() + "' && env -u KVDISPLAY KVADAPTER=ega '" + kvtest::bin_dir() +
                              "kvdesc' -fmach --detect > out; echo $? > done; printenv TERM > term; sleep 60";
    ASSERT_TRUE(tmux.start(shell, 100, 30));
    // Waits up to 100 tries of 100 ms for the term file, which is written last, then a little
    // longer for it to be complete.
    for (int i = 0; i < 100 && !kvtest::file_exists(dir.file("term")); ++i) usleep(100 * 1000);
    usleep(100 * 1000);
    ASSERT_EQ(kvtest::read_text(dir.file("done")), "0\n");
    std::string term = kvtest::read_text(dir.file("term"));
    // Only the trailing newlines are cut from the TERM value.
    term.erase(term.find_last_not_of('\n') + 1);
    // Its output went to a file, so the terminal is found through /dev/tty.
    const std::vector<uint8_t> file = kvtest::read_file(dir.file("mach.tim"));
    // The expected line holds the terminal's name and the 100x30 size the pane was started with.
    EXPECT_EQ(record_at(file, 0, 4).text, "      Video: EGA, terminal " + term + " 100x30");
}

}  // namespace
