// The mailing-list database that KVDISK plays: its work files, its two
// record layouts, and the operations of its five phases. Every file goes
// through work_path and the ordinary buffered streams, one record at a
// time, so that the phases measure the disk. A failure prints its message
// and ends the program with exit code 1.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int ADDRESS_RECORD_SIZE = 168;
inline constexpr int INDEX_ENTRY_SIZE = 24;

// Work paths live in 64-byte buffers: at most 63 characters.
inline constexpr size_t WORK_PATH_BUFFER = 64;

inline const char* const DATA_FILE = "$DSKDAT$.DAT";
inline const char* const INDEX_FILE = "$DSKDAT$.NDX";
inline const char* const REPORT_FILE = "$DSKDAT$.RPT";
inline const char* const OLD_DATA_FILE = "$DSKDAT$.DAS";
inline const char* const OLD_INDEX_FILE = "$DSKDAT$.NDS";

// The largest record count whose byte positions all fit the index's signed
// 32-bit offset.
inline constexpr int32_t MAX_RECORDS = INT32_MAX / ADDRESS_RECORD_SIZE + 1;

// On disk: number (16 bits, little-endian) at 0, name at 2, street at 34,
// city at 130, state at 154, zip at 156, amount (16 bits) at 166.
struct AddressRecord {
    uint16_t number;
    char name[32];
    char street[96];
    char city[24];
    char state[2];
    char zip[10];
    int16_t amount;
};

// On disk: zip at 0, name at 10, number as four hex digits at 16, offset
// (32 bits, little-endian) at 20.
struct IndexEntry {
    char zip[10];
    char name[6];
    char number[4];
    int32_t offset;
};

void encode_address(const AddressRecord& record, uint8_t out[ADDRESS_RECORD_SIZE]);
AddressRecord decode_address(const uint8_t in[ADDRESS_RECORD_SIZE]);
void encode_entry(const IndexEntry& entry, uint8_t out[INDEX_ENTRY_SIZE]);
IndexEntry decode_entry(const uint8_t in[INDEX_ENTRY_SIZE]);

// Entries compared as text: up to the first zero byte (the end of the zip
// code), never past the entry.
int compare_entries(const void* a, const void* b);

// The work directory: null or empty means "C:", the current directory.
void set_work_dir(const char* dir);
const char* work_dir();
// Length of the longest work path, and the longest directory that fits
// the path buffer as this one ends (with or without a separator).
size_t longest_work_path();
size_t work_dir_limit();

// The directory, a "\" unless it ends in "\" or "/" or is only a drive
// ("C:"), then the name, in one of two buffers used in turn (two paths are
// valid together).
const char* work_path(const char* name);

// Whether a failure leaves the work files in place (-s); otherwise they
// are deleted before the program ends.
void set_keep_work_files(bool keep);
void remove_work_files();

// Takes the work folder for this run until the program ends: two runs in
// one folder would write and delete each other's files. False when another
// run holds it; true also when the folder cannot be locked at all.
bool lock_work_dir();

// From here an interrupt, a terminate, a hang-up or a broken output pipe
// removes the work files before the program ends by it (unless they are
// kept).
void guard_work_files();

// Deletes the old data and index files that a run stopped during the
// reorganisation leaves behind; they would make its renames fail.
void remove_old_copies();

// Before a repeated run of the phases: no work files, the generator in its
// start state and the sort's counters at 0, so that the run does exactly
// the work of the first and prints the same counts.
void start_database_again();

// The phases. count is the number of records generated (it may be 0 or
// negative; then nothing is generated).
void create_data_file(int32_t count);
void create_index_file(int32_t count);
void write_report();
void reorganize();
