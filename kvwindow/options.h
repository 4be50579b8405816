// KVWINDOW's command line, read apart from the program so that it can be
// driven with any arguments without running the test.
#pragma once

struct WindowOptions {
    int nlines = 50;
    const char* file_name = nullptr;
    int program = -1;
};

// Reads the arguments into options. False when the usage text is due
// (-?, an argument not understood, a negative count of lines).
bool parse_window_options(int argc, char** argv, WindowOptions* options);
