#include "kvbench/repetitions.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/graph/graph.h"
#include "results/repeat.h"
#include "textui/textwin.h"

namespace {

constexpr int STEPS[] = {1, 3, 5, 10};
// Below the menu box and the hint line, above the message band (row 22).
constexpr int LINE_ROW = 21;

int count = 1;
Window* line = nullptr;  // covers the line's cells while it is shown

void hand_on()
{
    // Set even at 1: a child must not take a value the controller refused.
    setenv("KVREPEAT", std::to_string(count).c_str(), 1);
}

}  // namespace

void repetitions_start()
{
    count = repeat_count();
    hand_on();
}

int repetitions() { return count; }

void repetitions_next()
{
    int next = STEPS[0];
    for (int step : STEPS)
        if (step > count) {
            next = step;
            break;
        }
    count = next;
    hand_on();
    repetitions_show();
}

bool repetitions_key(int key)
{
    if (key != REPETITIONS_KEY_UPPER && key != REPETITIONS_KEY_LOWER) return false;
    repetitions_next();
    return true;
}

void repetitions_show()
{
    repetitions_hide();
    if (count <= 1) return;
    char text[32];
    std::snprintf(text, sizeof text, " Repetitions: %d ", count);
    const int width = static_cast<int>(std::string(text).size());
    const int left = (80 - width) / 2 + 1;
    line = open_window(LINE_ROW, static_cast<int16_t>(left), LINE_ROW, static_cast<int16_t>(left + width - 1), 0x0F);
    if (line == nullptr) return;
    // Whatever draws next (the menu's bar, a dialog) finds its colours and
    // its position as it left them.
    const short colour = _gettextcolor();
    const long background = _getbkcolor();
    const rccoord position = _gettextposition();
    _settextcolor(15);
    _setbkcolor(0);
    _settextposition(LINE_ROW, static_cast<short>(left));
    _outtext(text);
    _settextcolor(colour);
    _setbkcolor(background);
    _settextposition(position.row, position.col);
}

void repetitions_hide()
{
    if (line != nullptr) close_window(line);
    line = nullptr;
}
