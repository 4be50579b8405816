// The description editor itself: the eight records of one program number
// of a results file, edited in a box over the screen and saved on F10.
#pragma once

// Reads the records, lets the user edit them and writes them back on F10;
// Esc leaves the file as it was. 0 after saving or cancelling, 2 when the
// file cannot be opened or the program number has no records (the message
// has been printed then).
// F2 fills the lines that still hold only their label with what the
// system reports (kvdesc/detect.h).
int describe_machine(const char* name, int program);

// The same without the editor: fills the lines of program number 0 that
// hold only their label, saves all eight as the editor saves them and
// prints them. 0 when saved, 2 when the file cannot be opened or the
// lines cannot be saved (the message has been printed then).
int detect_description(const char* name);
