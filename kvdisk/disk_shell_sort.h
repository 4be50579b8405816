// Shell sort of the fixed-size records of a binary file, done on the disk:
// one record is read or written at a time, with a seek before every access,
// so that the time it takes measures the disk and not the memory. It knows
// nothing of the records' layout; the caller gives their size and order.
#pragma once
#include <cstdint>
#include <cstdio>

// Negative, zero or positive as a sorts before, equal to or after b.
using DiskCompare = int (*)(const void* a, const void* b);

// Sorts the first count records of size bytes (from byte 0) of file, a
// stream open for reading and writing in binary mode, then prints
// "Shellsort: %ld reads, %ld writes.\n" with the counters. A count of 0 or less
// touches nothing. Read and write failures are not checked per record; they
// stay in the stream's error indicator (ferror) for the caller to test.
// Ends the program with exit code 1 when its two record buffers cannot be
// allocated.
void disk_shell_sort(FILE* file, int32_t count, uint16_t size, DiskCompare compare);

// Records read and written by every call so far in this program, or since
// the last reset.
long disk_shell_sort_reads();
long disk_shell_sort_writes();
// Sets both counters to 0: a benchmark that repeats its run counts each
// repetition's sort on its own.
void disk_shell_sort_reset_counts();
