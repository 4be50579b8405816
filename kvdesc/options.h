// KVDESC's command line, read apart from the program so that it can be
// driven with any arguments without opening the editor.
#pragma once

struct DescOptions {
    const char* name = nullptr;  // results file; an empty -f counts as none
    int program = 0;
    bool detect = false;  // --detect: fill the lines from the system and save, without the editor
};

// Reads the arguments into options. False when the usage text is due
// (an unknown letter has then been named on the console), and when no
// results file is named.
bool parse_desc_options(int argc, char** argv, DescOptions* options);
