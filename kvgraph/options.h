// KVGRAPH's command line, read apart from the program so that it can be
// driven with any arguments without running the test.
#pragma once
#include <cstdint>

struct GraphOptions {
    int32_t xcount = 5, ycount = 3;  // graphs per row, rows
    bool automatic = false, no_table = false;
    const char* file_name = nullptr;
    int32_t program = -1;
};

// Reads the arguments into options. False when the usage text is due (-?,
// an argument not understood, counts outside 1..32767, a number beyond 32
// bits).
bool parse_graph_options(int argc, char** argv, GraphOptions* options);
