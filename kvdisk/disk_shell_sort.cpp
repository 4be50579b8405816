#include "disk_shell_sort.h"

#include <cstdlib>
#include <sys/types.h>

namespace {

// Kept for the whole run; 64-bit so that a long run cannot overflow them.
long reads = 0;
long writes = 0;

// Record positions are computed in 64 bits: a 32-bit product would wrap
// for files past 2 GB and send the sort to the wrong records.
void seek_record(FILE* file, int64_t record, uint16_t size)
{
    (void)fseeko(file, static_cast<off_t>(record * size), SEEK_SET);
}

void read_record_at(FILE* file, int64_t record, uint16_t size, void* buffer)
{
    seek_record(file, record, size);
    (void)std::fread(buffer, size, 1, file);
    ++reads;
}

void write_record_at(FILE* file, int64_t record, uint16_t size, const void* buffer)
{
    seek_record(file, record, size);
    (void)std::fwrite(buffer, size, 1, file);
    ++writes;
}

}  // namespace

void disk_shell_sort(FILE* file, int32_t count, uint16_t size, DiskCompare compare)
{
    // calloc: a short read must not leave indeterminate bytes for compare.
    void* inserting = std::calloc(size > 0 ? size : 1, 1);
    void* other = std::calloc(size > 0 ? size : 1, 1);
    if (inserting == nullptr || other == nullptr) std::exit(1);

    // Gaps 1, 4, 13, 40, ...: start from the smallest that is not below
    // count. 64-bit so that a count near the 32-bit limit cannot overflow.
    int64_t h = 1;
    while (h < count) h = 3 * h + 1;
    do {
        h /= 3;
        for (int64_t i = h; i < count; ++i) {
            read_record_at(file, i, size, inserting);
            int64_t j = i;
            for (;;) {
                read_record_at(file, j - h, size, other);
                // With the gap 0 (a single record) the record is compared
                // with itself: it can never move, so a comparison that does
                // not answer 0 for equal records cannot make this loop run
                // for ever.
                if (compare(other, inserting) <= 0 || h == 0) break;
                write_record_at(file, j, size, other);
                j -= h;
                if (j < h) break;
            }
            write_record_at(file, j, size, inserting);
        }
    } while (h > 1);

    std::free(inserting);
    std::free(other);
    std::printf("Shellsort: %ld reads, %ld writes.\n", reads, writes);
}

long disk_shell_sort_reads() { return reads; }
long disk_shell_sort_writes() { return writes; }

void disk_shell_sort_reset_counts()
{
    reads = 0;
    writes = 0;
}
