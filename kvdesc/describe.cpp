#include "kvdesc/describe.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "kvdesc/detect.h"
#include "platform/graph/graph.h"
#include "platform/machine/cp437.h"
#include "results/results.h"
#include "textui/menus.h"
#include "textui/textwin.h"

namespace {

constexpr int LINES = RESULT_ITEMS;
constexpr int FIELD_WIDTH = RESULT_TEXT_SIZE - 1;  // the text keeps its terminating NUL
constexpr int BOX_ROW = 8;
constexpr int BOX_COL = 8;
constexpr int BOX_WIDTH = 60;

// F2 fills the lines from the system.
constexpr int DETECT_KEY = KEY_F2;

ResultRecord records[LINES];

// The records of a program number into the local copy; false, with the
// message printed, when the file cannot be opened or has no such program.
bool load(const char* name, int program)
{
    if (open_results(name) == 0) {
        std::printf("Unable to open or create the results file '%s'.\n", name);
        return false;
    }
    for (int item = 0; item < LINES; ++item) {
        const ResultRecord* record = read_record(program, item);
        if (record == nullptr) {
            close_results();
            std::printf("Failure trying to read description data!\n");
            return false;
        }
        records[item] = *record;
        // A file written by something else may hold no terminator.
        records[item].text[RESULT_TEXT_SIZE - 1] = '\0';
    }
    close_results();
    return true;
}

int fill_from_system(char* const lines[LINES]) { return fill_detected(lines, detect_values(sources_from_system())); }

// Writes the eight lines as saved descriptions. False when the file could
// not be opened, or a record or the close failed: the user's text is then
// still only in memory.
bool save(const char* name, int program)
{
    if (open_results(name) == 0) return false;
    bool written = true;
    for (int item = 0; item < LINES; ++item) {
        records[item].ticks = TICKS_DESCRIPTION;
        if (write_record(program, item, &records[item]) != 1) written = false;
    }
    if (close_results() != 0) written = false;
    return written;
}

}  // namespace

int describe_machine(const char* name, int program)
{
    // Nothing can be read or written without the file: say so and end.
    if (!load(name, program)) return 2;

    char* lines[LINES + 1];
    for (int item = 0; item < LINES; ++item) lines[item] = records[item].text;
    lines[LINES] = nullptr;
    Window* box = open_box(lines, "Describe current machine", "Use cursor keys to edit, F10 to finish, ESC to cancel.",
                           LINES, BOX_ROW, BOX_COL, BOX_WIDTH);

    int current = 0;
    for (;;) {
        int key = edit_line(lines[current], FIELD_WIDTH, BOX_ROW + current, BOX_COL);
        switch (key) {
        case KEY_ESC:
            close_window(box);
            return 0;
        case KEY_ENTER:
        case KEY_TAB:
        case KEY_DOWN: current = (current + 1) % LINES; break;
        case KEY_UP:
        case KEY_SHIFT_TAB: current = (current + LINES - 1) % LINES; break;
        case DETECT_KEY:
            // Only lines that hold nothing but their label change; the box
            // shows them at once.
            if (fill_from_system(lines) > 0) draw_items(BOX_ROW, BOX_COL - 1, lines, LINES, BOX_WIDTH);
            break;
        case KEY_F10:
            if (save(name, program)) {
                close_window(box);
                return 0;
            }
            // The edits stay on the screen: the user may try again or leave.
            message_box("The description could not be saved in the results file.");
            _settextcolor(text_color);  // the band leaves its own colours behind
            _setbkcolor(back_color);
            break;
        default: break;
        }
    }
}

int detect_description(const char* name)
{
    if (!load(name, 0)) return 2;
    char* lines[LINES];
    for (int item = 0; item < LINES; ++item) lines[item] = records[item].text;
    fill_from_system(lines);
    if (!save(name, 0)) {
        std::printf("The description could not be saved in the results file.\n");
        return 2;
    }
    // As UTF-8 with the PC's glyphs: a foreign file's line may hold any byte.
    for (const char* line : lines) {
        std::string text;
        for (const char* c = line; *c != '\0'; ++c) {
            char bytes[4];
            text.append(bytes, static_cast<size_t>(kv::cp437_to_utf8(static_cast<uint8_t>(*c), bytes)));
        }
        std::printf("%s\n", text.c_str());
    }
    return 0;
}
