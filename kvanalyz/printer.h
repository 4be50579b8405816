// The printer as the report sees it: "LPT1" (or "PRN") is the system's
// print spooler when one is installed, any other name a file that each
// report is appended to.
#pragma once
#include <csignal>
#include <cstdio>
#include <sys/types.h>

struct Printer {
    FILE* out = nullptr;
    pid_t spooler = -1;  // the lp process behind a device name
    struct sigaction saved_sigpipe{};
};

// Opens the named printer for appending text; out is null when it is not
// accessible (no spooler installed, or a file that cannot be opened).
Printer open_printer(const char* name);

// Finishes the output and, for the spooler, waits for it. 0 when
// everything was handed over, -1 otherwise.
int close_printer(Printer& printer);
