// The repetitions of the benchmarks the controller starts: how many times
// each repeats its timed work (KVREPEAT in the children's environment),
// stepped with a key in the main menu, and a line on the menu screen that
// says so while it is above one. At one the menu screen is exactly the
// plain one.
#pragma once

// The key that steps the repetitions through 1, 3, 5 and 10.
inline constexpr int REPETITIONS_KEY_UPPER = 'R';
inline constexpr int REPETITIONS_KEY_LOWER = 'r';

// The starting value: a valid KVREPEAT of the suite's own environment, else
// 1. From here on every child gets KVREPEAT set to the value in force.
void repetitions_start();

int repetitions();

// The next value after the one in force: 1, 3, 5, 10, then 1 again (a
// starting value between them goes on to the next one up, one above 10
// back to 1). Handed on to the children and shown.
void repetitions_next();

// For a key the main menu has no use for: the repetitions key steps the
// value; true when the key was taken.
bool repetitions_key(int key);

// Draws the line on the current screen while the value is above 1 and
// gives back the cells it covered when the value is 1 again.
void repetitions_show();

// Gives back the cells under the line; before the program ends.
void repetitions_hide();
