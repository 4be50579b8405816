// The description editor itself: the eight records of one program number
// of a results file, edited in a box over the screen and saved on F10.
#pragma once

// Reads the records, lets the user edit them and writes them back on F10;
// Esc leaves the file as it was. 0 after saving or cancelling, 2 when the
// file cannot be opened or the program number has no records (the message
// has been printed then).
int describe_machine(const char* name, int program);
