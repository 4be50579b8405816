// KVDISK's command line, read apart from the program so that it can be
// driven with any arguments without running the database.
#pragma once
#include <cstdint>

struct DiskOptions {
    int32_t record_count = 500;
    const char* results_name = nullptr;
    // Kept whole: a number outside the results file records nothing rather
    // than wrapping onto another program's records.
    int32_t program_number = -1;
    bool keep_files = false;
    bool quiet = false;
};

// Reads the arguments into options. False when the usage text is due; an
// argument not understood, a number beyond 32 bits or a count too large
// has then been named on the console.
bool parse_disk_options(int argc, char** argv, DiskOptions* options);
