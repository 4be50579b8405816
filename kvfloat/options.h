// KVFLOAT's command line, read apart from the program so that it can be
// driven with any arguments without running the transforms.
#pragma once

#include "kvfloat/waveform.h"

// Beyond 2^11 points the original array no longer fitted its 16-bit size.
inline constexpr int MAX_NBITS = 11;

struct FloatOptions {
    int nbits = MAX_NBITS;
    DataSet set = DataSet::square;
    bool random_factor = true, filter = true, automatic = false, no_table = false, graphics = true;
    const char* file_name = nullptr;
    int program = -1;
};

// Reads the arguments into options. False when the usage text is due
// (-?, an argument not understood, a bit count outside 0..MAX_NBITS).
bool parse_float_options(int argc, char** argv, FloatOptions* options);
