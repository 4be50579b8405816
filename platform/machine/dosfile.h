// The file-name layer: names as the suite's programs write them ("C:",
// backslashes, any case) resolved to files on a case-sensitive Linux file
// system. An existing file whose name differs only in case is the same file,
// so "CURRENT.TIM" and CURRENT.tim are one. Every file opened by name goes
// through here.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The host path for a name: a leading drive letter and colon mean the
// current directory ("C:\x" the root), backslashes separate folders, and
// each component that exists in another case is taken in that case.
std::string dos_path(std::string_view name);

FILE* dos_fopen(std::string_view name, const char* mode);

// A data file of the suite (screens, help, pictures, XREF.TXT) opened for
// reading: only a regular file, and never waiting in the open (a FIFO or a
// device under the name would hang the suite). Null otherwise.
FILE* dos_fopen_data(std::string_view name, const char* mode = "rb");

// Output that is appended to (the printer): created when missing, never
// waiting in the open (a FIFO with no reader is not accessible), but a
// device or a spooler's pipe takes it as before.
FILE* dos_fopen_append(std::string_view name);
int dos_remove(std::string_view name);                  // 0 or -1
int dos_rename(std::string_view from, std::string_view to);  // 0 or -1

// Find first / find next over a pattern such as "*.tim" or "DIR\*.TIM"
// ('*' and '?' in the last component only, case-blind). The names come back
// in capitals, sorted, without their folder.
std::vector<std::string> dos_find(std::string_view pattern);

}  // namespace kv
