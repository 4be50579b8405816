// A machine is a results file, named as the user typed or chose it
// ("IBMAT339.TIM", "CURRENT"). The analyzer reads other people's files, so
// every record is read defensively: one record at a time with the file
// opened and closed around it, its label always terminated within the
// record, and nothing taken from beyond the end of a short file.
#pragma once
#include <cstdint>

#include "results/results.h"

// A record as the analyzer uses it: the label holds at most the 60 bytes of
// the record and always ends in a zero.
struct MachineRecord {
    int32_t ticks = TICKS_NONE;
    char text[RESULT_TEXT_SIZE + 1] = {};
};

// Base name of the reference file that comes with the suite. When a machine
// of this name is not in the current folder, the copy beside the programs
// is put there first, so that a fresh folder still has a reference column.
inline constexpr const char* SHIPPED_REFERENCE = "IBMAT339";

// Reads (program, item) of the machine into out. False, with out missing,
// when program or item lie outside 0..7: that ends every walk through a
// file. These count as missing data (ticks -1, empty label): no machine (a
// null or empty name; nothing is opened then), a file that can neither be
// opened nor created, something other than a plain file, and a record that
// a short file does not hold in full.
bool read_machine_record(const char* machine, int program, int item, MachineRecord* out);
