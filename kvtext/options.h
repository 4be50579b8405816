// KVTEXT's command line, read apart from the program so that it can be
// driven with any arguments without running the test.
#pragma once

struct TextOptions {
    int nlines = 200;
    const char* file_name = nullptr;
    int program = -1;
    bool quiet = false;
};

// Reads the arguments into options. False when the usage text is due
// (-?, an argument not understood, a negative count of lines).
bool parse_text_options(int argc, char** argv, TextOptions* options);
