// KVSORT's command line, read apart from the program so that it can be
// driven with any arguments without running the sort.
#pragma once

struct SortOptions {
    const char* file_name = nullptr;
    int program = -1;
    int count = 30000;
    bool quiet = false, reverse = false, mix = false, output = false;
};

// Reads the arguments into options. False when the usage text is due; an
// argument that is not understood has then been named on the console.
bool parse_sort_options(int argc, char** argv, SortOptions* options);
