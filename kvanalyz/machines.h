// A machine is a results file, named as the user typed or chose it
// ("IBMAT339.TIM", "CURRENT"). The analyzer reads other people's files, so
// every record is read defensively: its label always terminated within the
// record, nothing taken from beyond the end of a short file, and a precise
// time only where the file's extension block holds a sound one that still
// belongs to the record.
#pragma once
#include <cstdint>

#include "results/figures.h"
#include "results/results.h"

// A record as the analyzer uses it: its ticks with the precise time beside
// them, and the label of at most the 60 bytes of the record, always ending
// in a zero.
struct MachineRecord {
    TimeFigure time;
    char text[RESULT_TEXT_SIZE + 1] = {};
};

// Base name of the reference file that comes with the suite. When a machine
// of this name is not in the current folder, the copy beside the programs
// is put there first, so that a fresh folder still has a reference column.
inline constexpr const char* SHIPPED_REFERENCE = "IBMAT339";

// Every record of a machine, read with its file opened once, so that a
// view reads each machine once (the results module keeps one file open at
// a time, and the two machines are read one after the other). These records
// count as missing data (ticks -1, empty label): all of them without a
// machine (a null or empty name; nothing is opened then), for a file that
// can neither be opened nor created and for something other than a plain
// file; and each record that a short file does not hold in full.
struct MachineRecords {
    MachineRecord record[RESULT_PROGRAMS][RESULT_ITEMS];
};
void read_machine(const char* machine, MachineRecords* out);

// The eight records of one program (0 to 7; none otherwise), read in the
// same way: the description preview redraws on every move through the list.
void read_machine_program(const char* machine, int program, MachineRecord out[RESULT_ITEMS]);

// Whether a comparison has no reference times to show: the compared machine
// has a time on at least one row and the reference on none of those rows,
// so every "% of Ref" is N/A. Fed the rows a view shows.
class ReferenceTimes {
public:
    void add(const MachineRecord& reference, const MachineRecord& compared);
    bool missing() const { return compared_ && !referenced_; }

private:
    bool compared_ = false;
    bool referenced_ = false;
};

// What the views say then: the short form fits beside a table's footer.
inline constexpr const char* NO_REFERENCE_TIMES = "No reference times.";
inline constexpr const char* NO_REFERENCE_TIMES_HINT =
    "No reference times: select a reference machine with times.";
