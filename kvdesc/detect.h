// The machine described by the system itself: what Linux reports about the
// hardware and software under the suite, one value for each of the eight
// description lines. Everything is read, nothing guessed: a value that
// cannot be found stays empty.
#pragma once
#include <array>
#include <string>

#include "results/results.h"

// Where the facts come from. The files of /proc, /sys and /etc are read
// under root, so that a test can hand in a folder that stands in for them;
// the rest is what the running program knows of itself.
struct DetectSources {
    std::string root = "/";
    std::string disk_folder = ".";  // the folder KVDISK names
    std::string adapter;            // the emulated adapter: "VGA", "Hercules", ...
    std::string display;            // "terminal xterm-256color 120x40", "window", "headless"
    std::string libc;               // "glibc 2.36"
    std::string kernel;             // "Linux 6.1.0-18-amd64", used where root has no /proc/sys/kernel
    std::string build;              // "Veltrane System Benchmarks 1.00, -O2, GCC 12.2"
};

// This process's sources: KVSYSROOT names the root (by default /), KVDISK
// the disk folder as kvdisk takes it, the adapter and display are those of
// the suite's machine (or those KVADAPTER and KVDISPLAY would give one).
DetectSources sources_from_system();

using DetectedValues = std::array<std::string, RESULT_ITEMS>;

// The value of each line in the order of the labels (System, CPU,
// Coprocessor, Memory, Video, Disk, Software, Other), in code page 437,
// each short enough to fit behind its label and a blank in the 59
// characters of a line, cut at a word where it must be.
DetectedValues detect_values(const DetectSources& sources);

// Fills every text that still holds only its label (trailing blanks aside)
// with the label, a blank and its value, when there is one; text the user
// typed is never touched. Each text is a record's 60-byte field. Returns
// how many were filled.
int fill_detected(char* const texts[RESULT_ITEMS], const DetectedValues& values);
