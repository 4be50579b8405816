// A machine is a results file, named as the user typed or chose it
// ("IBMAT339.TIM", "CURRENT"). The analyzer reads other people's files, so
// every record is read defensively: with the file opened and closed around
// it, its label always terminated within the record, nothing taken from
// beyond the end of a short file, and a precise time only where the file's
// extension block holds a sound one that still belongs to the record.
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

// Reads (program, item) of the machine into out. False, with out missing,
// when program or item lie outside 0..7: that ends every walk through a
// file. These count as missing data (ticks -1, empty label): no machine (a
// null or empty name; nothing is opened then), a file that can neither be
// opened nor created, something other than a plain file, and a record that
// a short file does not hold in full.
bool read_machine_record(const char* machine, int program, int item, MachineRecord* out);

// Items 0 to count - 1 (at most 8) of one program, read as
// read_machine_record reads each, with the file opened once for all of
// them: the description preview redraws on every move through the list.
void read_machine_records(const char* machine, int program, MachineRecord* out, int count);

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
