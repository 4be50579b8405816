// What the controller reads besides its keys: its command line, the
// reference file name in XREF.TXT and the help file, with the rule for a
// results file name that the children can take. Apart from the program so
// that they can be driven with any input.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

inline constexpr const char* DEFAULT_REFERENCE = "IBMAT339.TIM";

// A name the children can take: the results file module accepts at most
// RESULTS_NAME_MAX characters, RESULTS_BASE_MAX of them before the first
// '.', and a blank or control character would split the argument text the
// name travels in. The file must also have a name of its own before the
// '.': a drive, a folder or an extension alone ("C:", "DIR\", ".XYZ")
// would make it a hidden ".tim".
bool usable_name(const std::string& name);

// fgets on a file opened as text, as the original system read it: a
// carriage return before a line feed is part of the line end, not of the
// text. At most limit - 1 characters; empty at the end of the file.
std::string read_text_line(FILE* file, int limit);

// The reference file named on the first line of XREF.TXT in the current
// folder, or DEFAULT_REFERENCE when that names nothing usable or is no
// regular file (a FIFO is never waited on). A missing XREF.TXT is created
// naming DEFAULT_REFERENCE.
std::string reference_from_xref();

// The lines of the help file as the viewer shows them: at most max_lines,
// each 60 columns, the line end a blank.
std::vector<std::string> help_lines(FILE* file, int max_lines);

// The file names of the command line, at most two, each usable. False when
// the usage text is due; what was wrong has then been said on the console
// (-? says nothing).
bool parse_bench_args(int argc, char** argv, std::vector<std::string>* names);
