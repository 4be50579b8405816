// The printer as the report sees it: "LPT1" (or "PRN") is the system's
// print spooler when one is installed, any other name a file that each
// report is appended to.
#pragma once
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>

// Why a report did not get through, for telling the user where it can go.
enum class PrinterFault { none, no_spooler, spooler_failed, file_failed };

struct Printer {
    FILE* out = nullptr;
    pid_t spooler = -1;  // the lp process behind a device name
    struct sigaction saved_sigpipe{};
    bool device = false;  // LPT1 or PRN: the spooler, not a file
    PrinterFault fault = PrinterFault::none;
    int error = 0;  // errno of a file that failed
};

// Opens the named printer for appending text; out is null when it is not
// accessible (no spooler installed, or a file that cannot be opened).
Printer open_printer(const char* name);

// Finishes the output and, for the spooler, waits for it. 0 when
// everything was handed over, -1 otherwise (with the fault set).
int close_printer(Printer& printer);

// The line below "Printer/file ... not accessible!" that says why and where
// a report can go instead; at most 76 characters.
std::string printer_advice(PrinterFault fault, int error);

// Where a report went, for the user: "Report added to NAME." for a file
// (a long name keeps its end), "Report handed to the lp spooler." for the
// device; at most `room` characters.
std::string printed_notice(const char* name, bool device, size_t room);
