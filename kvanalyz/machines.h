// A machine is a results file, named as the user typed or chose it
// ("IBMAT339.TIM", "CURRENT"). The analyzer reads other people's files, so
// every record is read defensively: its label always terminated within the
// record, nothing taken from beyond the end of a short file, and a precise
// time only where the file's extension block holds a sound one that still
// belongs to the record. Reading never creates or changes a file: a name
// that names no results file is a machine without data.
#pragma once
#include <cstdint>
#include <string>

#include "results/figures.h"
#include "results/results.h"

// A record as the analyzer uses it: its ticks with the precise time beside
// them, and the label of at most the 60 bytes of the record, always ending
// in a zero.
struct MachineRecord {
    TimeFigure time;
    char text[RESULT_TEXT_SIZE + 1] = {};
};

// A machine and how its name leads to its file. A typed name (the command
// line) is a results name as the benchmarks that wrote the file took it:
// cut at its first '.', with ".tim". A name chosen from the machine list is
// the very file listed, whatever dots, drive colon or backslash it holds;
// cut at its first '.' it could mean another file.
struct Machine {
    std::string name;     // as typed, or as the list shows it
    bool listed = false;  // chosen from the machine list
};

// Base name of the reference file that comes with the suite. A folder
// without a file of this name reads the one beside the programs in its
// place (nothing is copied), and the machine list offers it.
inline constexpr const char* SHIPPED_REFERENCE = "IBMAT339";
inline constexpr const char* SHIPPED_REFERENCE_LISTED = "IBMAT339.TIM";

// Whether the list should offer the suite's reference: the folder has none
// and the one beside the programs is there.
bool shipped_reference_offered();

// Every record of a machine, read with its file opened once and read
// only, so that a view reads each machine once. These records count as
// missing data (ticks -1, empty label): all of them without a machine (a
// null pointer or an empty name; nothing is opened then), for a name that
// names no file or a name too long for a results file, and for something
// other than a plain file (a FIFO or a device would block or never end);
// and each record that a short file does not hold in full.
struct MachineRecords {
    MachineRecord record[RESULT_PROGRAMS][RESULT_ITEMS];
};
void read_machine(const Machine* machine, MachineRecords* out);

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
