#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kvdisk/disk_shell_sort.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

int record_size = 0;  // for the comparisons, which get no size

int ascending(const void* a, const void* b) { return std::memcmp(a, b, static_cast<size_t>(record_size)); }

// Sorts count records of record_size held in bytes (which may carry more
// bytes after them) through a real file; returns the file afterwards and
// the reads and writes that this call counted.
struct Sorted {
    Bytes bytes;
    long reads, writes;
    std::string printed;
};

Sorted sort_file(const Bytes& bytes, int32_t count, DiskCompare compare = ascending)
{
    kvtest::TempDir dir;
    std::string path = dir.file("records");
    kvtest::write_file(path, bytes);
    FILE* file = std::fopen(path.c_str(), "r+b");
    EXPECT_NE(file, nullptr);
    long reads = disk_shell_sort_reads(), writes = disk_shell_sort_writes();
    testing::internal::CaptureStdout();
    disk_shell_sort(file, count, static_cast<uint16_t>(record_size), compare);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::ferror(file));
    std::fclose(file);
    return {kvtest::read_file(path), disk_shell_sort_reads() - reads, disk_shell_sort_writes() - writes, printed};
}

std::vector<Bytes> split(const Bytes& bytes, int count)
{
    std::vector<Bytes> records;
    for (int i = 0; i < count; ++i)
        records.emplace_back(bytes.begin() + i * record_size, bytes.begin() + (i + 1) * record_size);
    return records;
}

}  // namespace

TEST(DiskShellSort, SmallFilesCountTheirReadsAndWrites)
{
    record_size = 4;
    struct Case {
        const char* what;
        Bytes records;
        int32_t count;
        long reads, writes;
        Bytes sorted;
    } cases[] = {
        {"zero records", {}, 0, 0, 0, {}},
        {"a negative count", {1, 2, 3, 4}, -3, 0, 0, {1, 2, 3, 4}},
        {"one record: read twice, written back", {9, 8, 7, 6}, 1, 2, 1, {9, 8, 7, 6}},
        {"two in order", {1, 0, 0, 0, 2, 0, 0, 0}, 2, 2, 1, {1, 0, 0, 0, 2, 0, 0, 0}},
        {"two out of order", {2, 0, 0, 0, 1, 0, 0, 0}, 2, 2, 2, {1, 0, 0, 0, 2, 0, 0, 0}},
        {"two equal", {5, 5, 5, 5, 5, 5, 5, 5}, 2, 2, 1, {5, 5, 5, 5, 5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        Sorted s = sort_file(c.records, c.count);
        EXPECT_EQ(s.reads, c.reads) << c.what;
        EXPECT_EQ(s.writes, c.writes) << c.what;
        EXPECT_EQ(s.bytes, c.sorted) << c.what;
        // The printed counts are the program's running totals.
        EXPECT_EQ(s.printed, "Shellsort: " + std::to_string(disk_shell_sort_reads()) + " reads, " +
                                 std::to_string(disk_shell_sort_writes()) + " writes.\n")
            << c.what;
    }
}

TEST(DiskShellSort, SortsRandomRecordSetsInPlace)
{
    std::mt19937 random(7);
    for (int size : {1, 5, 24, 168}) {
        for (int32_t count : {3, 13, 14, 57, 400}) {
            record_size = size;
            // Few distinct bytes, so that equal keys are common.
            Bytes bytes(static_cast<size_t>(count * size));
            for (auto& b : bytes) b = static_cast<uint8_t>(random() % 4);
            const Bytes trailer = {0xEE, 0xDD, 0xCC};  // past the records: never touched
            Bytes file = bytes;
            file.insert(file.end(), trailer.begin(), trailer.end());

            Sorted s = sort_file(file, count);
            ASSERT_EQ(s.bytes.size(), file.size()) << size << " x " << count;
            EXPECT_TRUE(std::equal(trailer.begin(), trailer.end(), s.bytes.end() - 3));
            auto after = split(s.bytes, count);
            auto expect = split(bytes, count);
            std::sort(expect.begin(), expect.end());
            EXPECT_EQ(after, expect) << size << " x " << count;  // sorted, and nothing lost
        }
    }
}

// Every access is a seek to a record boundary followed by one transfer of
// exactly one record. The test is linked with the stream calls wrapped
// (-Wl,--wrap), so it sees each call the sort makes on the stream.
namespace {

FILE* tracked = nullptr;
std::vector<std::string> calls;

}  // namespace

extern "C" {
size_t __real_fread(void* buffer, size_t size, size_t n, FILE* file);
size_t __real_fwrite(const void* buffer, size_t size, size_t n, FILE* file);
int __real_fseeko(FILE* file, off_t offset, int whence);

size_t __wrap_fread(void* buffer, size_t size, size_t n, FILE* file)
{
    if (file == tracked) calls.push_back("read " + std::to_string(size) + "x" + std::to_string(n));
    return __real_fread(buffer, size, n, file);
}

size_t __wrap_fwrite(const void* buffer, size_t size, size_t n, FILE* file)
{
    if (file == tracked) calls.push_back("write " + std::to_string(size) + "x" + std::to_string(n));
    return __real_fwrite(buffer, size, n, file);
}

int __wrap_fseeko(FILE* file, off_t offset, int whence)
{
    if (file == tracked) calls.push_back("seek " + std::to_string(whence) + " " + std::to_string(offset));
    return __real_fseeko(file, offset, whence);
}
}

TEST(DiskShellSort, SeeksBeforeEveryRecordAccess)
{
    record_size = 24;
    const int count = 40;
    std::mt19937 random(3);
    Bytes bytes(count * 24);
    for (auto& b : bytes) b = static_cast<uint8_t>('0' + random() % 10);
    kvtest::TempDir dir;
    kvtest::write_file(dir.file("index"), bytes);
    FILE* file = std::fopen(dir.file("index").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    long reads = disk_shell_sort_reads(), writes = disk_shell_sort_writes();
    tracked = file;
    calls.clear();
    testing::internal::CaptureStdout();
    disk_shell_sort(file, count, 24, ascending);
    testing::internal::GetCapturedStdout();
    tracked = nullptr;
    std::fclose(file);

    ASSERT_EQ(calls.size() % 2, 0u);
    long seen_reads = 0, seen_writes = 0;
    for (size_t i = 0; i < calls.size(); i += 2) {
        // SEEK_SET (0) to a record boundary inside the file, then one record.
        const std::string& seek = calls[i];
        ASSERT_EQ(seek.rfind("seek 0 ", 0), 0u) << i << ": " << seek;
        long at = std::stol(seek.substr(7));
        EXPECT_EQ(at % 24, 0) << i;
        EXPECT_LT(at, count * 24) << i;
        const std::string& transfer = calls[i + 1];
        ASSERT_TRUE(transfer == "read 24x1" || transfer == "write 24x1") << i << ": " << transfer;
        (transfer[0] == 'r' ? seen_reads : seen_writes) += 1;
    }
    EXPECT_EQ(seen_reads, disk_shell_sort_reads() - reads);
    EXPECT_EQ(seen_writes, disk_shell_sort_writes() - writes);
    auto records = split(kvtest::read_file(dir.file("index")), count);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end()));
}

// A comparison that never answers 0 for identical records must not make
// the sort loop or run away: a record compared with itself (the single
// record, gap 0) never moves, and every other gap ends its insertion.
namespace {

long compare_calls = 0;

int never_equal(const void* a, const void* b)
{
    if (++compare_calls > 10'000'000) return 0;  // runaway: the test fails, but ends
    int r = std::memcmp(a, b, static_cast<size_t>(record_size));
    return r != 0 ? r : 1;
}

int always_after(const void*, const void*)
{
    if (++compare_calls > 10'000'000) return 0;
    return 1;
}

}  // namespace

TEST(DiskShellSort, ComparisonThatNeverAnswersEqualCannotLoop)
{
    record_size = 6;
    compare_calls = 0;
    Sorted one = sort_file({'s', 'a', 'm', 'e', 0, 0}, 1, never_equal);
    EXPECT_EQ(one.reads, 2);
    EXPECT_EQ(one.writes, 1);
    EXPECT_EQ(one.bytes, (Bytes{'s', 'a', 'm', 'e', 0, 0}));
    EXPECT_EQ(compare_calls, 1);

    std::mt19937 random(11);
    Bytes bytes(30 * 6);
    for (auto& b : bytes) b = static_cast<uint8_t>(random() % 3);
    for (DiskCompare compare : {never_equal, always_after}) {
        compare_calls = 0;
        Sorted s = sort_file(bytes, 30, compare);
        EXPECT_LT(compare_calls, 10'000'000);
        auto before = split(bytes, 30), after = split(s.bytes, 30);
        if (compare == never_equal) {
            EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
        }
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);  // whatever the order, no record is lost
    }
}
