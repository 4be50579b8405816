// Each key's effect on a menu, the viewer and a field, without a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "textui/menu_keys.h"
#include "textui/menus.h"

namespace {

std::string key_name(int key)
{
    // Keys at or above kv::KEY_EXTENDED are shown as their offset from it, so failure messages
    // separate plain characters from extended keys.
    return key < kv::KEY_EXTENDED ? "key " + std::to_string(key) : "ext " + std::to_string(key - kv::KEY_EXTENDED);
}

TEST(MenuKeys, MenuStartsOnTheDefault)
{
    struct Case {
        int count, default_item;
        bool bar;
        int current;
    };
    // A default inside the list is selected with the bar; one beyond the list is clamped to the
    // last item (20 becomes 12 of 13); a negative default gives no bar and item 0; an empty list
    // still starts at 0, with the bar only for a non-negative default.
    const Case cases[] = {
        {13, 5, true, 5},  {13, 0, true, 0},   {13, 12, true, 12}, {13, 20, true, 12},  // beyond: the last
        {13, -1, false, 0}, {13, -7, false, 0}, {1, 3, true, 0},    {0, 0, true, 0}, {0, -1, false, 0},
    };
    for (const Case& c : cases) {
        const MenuState m = menu_start(c.count, c.default_item);
        EXPECT_EQ(m.count, c.count);
        EXPECT_EQ(m.bar, c.bar) << c.count << " " << c.default_item;
        EXPECT_EQ(m.current, c.current) << c.count << " " << c.default_item;
    }
}

TEST(MenuKeys, MenuMovesWrapsAndEnds)
{
    struct Case {
        int count;
        bool bar;
        int current, key;
        int next;
        bool ends;
        int result;
        bool unused;
    };
    // Down, Tab and Space move forward and Up, Backspace and Shift+Tab move back, wrapping at the
    // ends: from 12 of 13, Down gives 0; from 0, Up gives 12.
    const Case cases[] = {
        // Movement, round the ends of the list.
        {13, true, 5, KEY_DOWN, 6, false, -1, false},
        {13, true, 5, KEY_TAB, 6, false, -1, false},
        {13, true, 5, KEY_SPACE, 6, false, -1, false},
        {13, true, 5, KEY_UP, 4, false, -1, false},
        {13, true, 5, KEY_BACKSPACE, 4, false, -1, false},
        {13, true, 5, KEY_SHIFT_TAB, 4, false, -1, false},
        {13, true, 12, KEY_DOWN, 0, false, -1, false},
        {13, true, 12, KEY_SPACE, 0, false, -1, false},
        {13, true, 0, KEY_UP, 12, false, -1, false},
        {13, true, 0, KEY_SHIFT_TAB, 12, false, -1, false},
        {1, true, 0, KEY_DOWN, 0, false, -1, false},
        {1, true, 0, KEY_UP, 0, false, -1, false},
        // Enter and Esc end it.
        {13, true, 5, KEY_ENTER, 5, true, 5, false},
        {13, true, 12, KEY_ENTER, 12, true, 12, false},
        {13, true, 5, KEY_ESC, 5, true, -1, false},
        {1, true, 0, KEY_ENTER, 0, true, 0, false},
        // Without a bar nothing moves and Enter takes the first item.
        {13, false, 0, KEY_DOWN, 0, false, -1, false},
        {13, false, 0, KEY_UP, 0, false, -1, false},
        {13, false, 0, KEY_ENTER, 0, true, 0, false},
        {13, false, 0, KEY_ESC, 0, true, -1, false},
        // Other keys are left to the program.
        {13, true, 5, 'r', 5, false, -1, true},
        {13, true, 5, KEY_PGDN, 5, false, -1, true},
        {13, true, 5, KEY_HOME, 5, false, -1, true},
        {13, true, 5, KEY_END, 5, false, -1, true},
        {13, true, 5, KEY_LEFT, 5, false, -1, true},
        {13, true, 5, KEY_F2, 5, false, -1, true},
        {13, true, 5, KEY_F10, 5, false, -1, true},
        {13, false, 0, 'r', 0, false, -1, true},
        // An empty list closes without a choice.
        {0, true, 0, KEY_ENTER, 0, true, -1, false},
        {0, false, 0, KEY_ESC, 0, true, -1, false},
        {0, true, 0, KEY_DOWN, 0, false, -1, false},
        {0, true, 0, KEY_UP, 0, false, -1, false},
    };
    // Besides the listed outcome, every step must leave the count and the bar as they were.
    for (const Case& c : cases) {
        const MenuStep s = menu_step(MenuState{c.count, c.bar, c.current}, c.key);
        const std::string what = std::to_string(c.count) + (c.bar ? " bar " : " no bar ") +
                                 std::to_string(c.current) + " " + key_name(c.key);
        EXPECT_EQ(s.next.current, c.next) << what;
        EXPECT_EQ(s.next.count, c.count) << what;
        EXPECT_EQ(s.next.bar, c.bar) << what;
        EXPECT_EQ(s.ends, c.ends) << what;
        // The result is checked only when the menu ends, since it carries no choice otherwise.
        if (c.ends) {
            EXPECT_EQ(s.result, c.result) << what;
        }
        // Unused marks keys the menu does not handle, left to the caller; on an empty list Up and
        // Down are taken but change nothing.
        EXPECT_EQ(s.unused, c.unused) << what;
    }
}

TEST(MenuKeys, ViewerBoxIsAtMostAsHighAsTheList)
{
    struct Case {
        int count, visible, expected;
    };
    // The box height is clamped to the list: 17 rows for 5 lines gives 5, a height of 0 or -3
    // gives 1, and an empty list gives 0.
    const Case cases[] = {{30, 17, 17}, {17, 17, 17}, {5, 17, 5}, {1, 17, 1}, {5, 0, 1}, {5, -3, 1}, {0, 17, 0}};
    for (const Case& c : cases) {
        const ViewerState v = viewer_start(c.count, c.visible, true);
        EXPECT_EQ(v.visible, c.expected) << c.count << " " << c.visible;
        EXPECT_EQ(v.top, 0);
        EXPECT_EQ(v.cursor, 0);
    }
}

TEST(MenuKeys, ViewerKeysMoveTheBarAndTheFirstLine)
{
    struct Case {
        const char* name;
        int count, visible;
        bool bar;
        int top, cursor, key;
        int next_top, next_cursor;
    };
    // PgDn moves the top by one box height but never past count - visible: from top 5 with 30
    // lines and 17 rows, 5 + 17 = 22 is clamped to 13 and the bar keeps its row 2. With the bar,
    // Down on the last row scrolls; without it, Down scrolls at once.
    const Case cases[] = {
        {"bar down", 30, 17, true, 0, 0, KEY_DOWN, 0, 1},
        {"bar Tab and Space go down", 30, 17, true, 0, 3, KEY_TAB, 0, 4},
        {"", 30, 17, true, 0, 3, KEY_SPACE, 0, 4},
        {"bar down on the last row scrolls", 30, 17, true, 0, 16, KEY_DOWN, 1, 16},
        {"bar down at the last line", 30, 17, true, 13, 16, KEY_DOWN, 13, 16},
        {"bar up", 30, 17, true, 3, 5, KEY_UP, 3, 4},
        {"bar Backspace and Shift+Tab go up", 30, 17, true, 3, 5, KEY_BACKSPACE, 3, 4},
        {"", 30, 17, true, 3, 5, KEY_SHIFT_TAB, 3, 4},
        {"bar up on the first row scrolls", 30, 17, true, 3, 0, KEY_UP, 2, 0},
        {"bar up at the first line", 30, 17, true, 0, 0, KEY_UP, 0, 0},
        {"bar PgDn a page", 40, 17, true, 0, 3, KEY_PGDN, 17, 3},
        {"bar PgDn stops at the last page", 30, 17, true, 5, 2, KEY_PGDN, 13, 2},
        {"bar PgDn on the last page goes to its last row", 30, 17, true, 13, 3, KEY_PGDN, 13, 16},
        {"bar PgUp a page", 40, 17, true, 20, 4, KEY_PGUP, 3, 4},
        {"bar PgUp stops at the first line", 30, 17, true, 13, 15, KEY_PGUP, 0, 15},
        {"bar PgUp on the first page goes to its first row", 30, 17, true, 0, 5, KEY_PGUP, 0, 0},
        {"bar Home", 30, 17, true, 13, 16, KEY_HOME, 0, 0},
        {"bar End", 30, 17, true, 0, 0, KEY_END, 13, 16},
        {"viewer down scrolls at once", 30, 17, false, 0, 0, KEY_DOWN, 1, 0},
        {"viewer down at the last page", 30, 17, false, 13, 0, KEY_DOWN, 13, 0},
        {"viewer up at the first line", 30, 17, false, 0, 0, KEY_UP, 0, 0},
        {"viewer up after End keeps the row", 30, 17, false, 13, 16, KEY_UP, 12, 16},
        {"viewer PgDn on the last page", 30, 17, false, 13, 0, KEY_PGDN, 13, 16},
        {"viewer End", 30, 17, false, 0, 0, KEY_END, 13, 16},
        {"viewer Home", 30, 17, false, 13, 16, KEY_HOME, 0, 0},
        {"short list: down on its last line", 5, 5, true, 0, 4, KEY_DOWN, 0, 4},
        {"short list: PgDn", 5, 5, true, 0, 1, KEY_PGDN, 0, 4},
        {"short list: End", 5, 5, true, 0, 0, KEY_END, 0, 4},
        {"one line: down", 1, 1, true, 0, 0, KEY_DOWN, 0, 0},
        {"one line: up", 1, 1, true, 0, 0, KEY_UP, 0, 0},
        {"one line: PgDn", 1, 1, true, 0, 0, KEY_PGDN, 0, 0},
        {"one line: End", 1, 1, false, 0, 0, KEY_END, 0, 0},
        {"empty: down", 0, 0, true, 0, 0, KEY_DOWN, 0, 0},
        {"empty: PgDn", 0, 0, true, 0, 0, KEY_PGDN, 0, 0},
        {"empty: End", 0, 0, false, 0, 0, KEY_END, 0, 0},
        {"empty: PgUp", 0, 0, true, 0, 0, KEY_PGUP, 0, 0},
        {"other keys: Left", 30, 17, true, 4, 6, KEY_LEFT, 4, 6},
        {"other keys: a letter", 30, 17, true, 4, 6, 'x', 4, 6},
        {"other keys: F10", 30, 17, true, 4, 6, KEY_F10, 4, 6},
        {"other keys: Ins", 30, 17, false, 4, 0, KEY_INS, 4, 0},
    };
    for (const Case& c : cases) {
        // No movement key may end the viewer or change its count or its box height.
        const ViewerStep s = viewer_step(ViewerState{c.count, c.visible, c.bar, c.top, c.cursor}, c.key);
        const std::string what = std::string(c.name) + " (" + key_name(c.key) + ")";
        EXPECT_FALSE(s.ends) << what;
        EXPECT_EQ(s.next.top, c.next_top) << what;
        EXPECT_EQ(s.next.cursor, c.next_cursor) << what;
        EXPECT_EQ(s.next.count, c.count) << what;
        EXPECT_EQ(s.next.visible, c.visible) << what;
    }
}

TEST(MenuKeys, ViewerEndsWithTheLineUnderTheBar)
{
    struct Case {
        int count, visible;
        bool bar;
        int top, cursor, key, result;
    };
    // Enter gives top + cursor: 13 + 3 = 16 with the bar, and 13 + 16 = 29 after End without it;
    // Esc and an empty list give -1.
    const Case cases[] = {
        {30, 17, true, 13, 3, KEY_ENTER, 16}, {30, 17, true, 13, 3, KEY_ESC, -1},
        {30, 17, false, 5, 0, KEY_ENTER, 5},  {30, 17, false, 13, 16, KEY_ENTER, 29},
        {1, 1, true, 0, 0, KEY_ENTER, 0},     {0, 0, true, 0, 0, KEY_ENTER, -1},
        {0, 0, false, 0, 0, KEY_ESC, -1},
    };
    for (const Case& c : cases) {
        const ViewerStep s = viewer_step(ViewerState{c.count, c.visible, c.bar, c.top, c.cursor}, c.key);
        EXPECT_TRUE(s.ends) << c.count << " " << key_name(c.key);
        EXPECT_EQ(s.result, c.result) << c.count << " " << key_name(c.key);
    }
}

TEST(MenuKeys, ViewerMarksShowLinesOutOfTheBox)
{
    struct Case {
        int count, visible, top;
        bool above, below;
    };
    // More above means top > 0; more below means top + visible < count: 0 + 17 < 30 is true, 13 +
    // 17 = 30 is not.
    const Case cases[] = {{30, 17, 0, false, true}, {30, 17, 1, true, true}, {30, 17, 13, true, false},
                          {5, 5, 0, false, false},  {1, 1, 0, false, false}, {0, 0, 0, false, false}};
    for (const Case& c : cases) {
        const ViewerState v{c.count, c.visible, true, c.top, 0};
        EXPECT_EQ(v.more_above(), c.above) << c.count << " " << c.top;
        EXPECT_EQ(v.more_below(), c.below) << c.count << " " << c.top;
    }
}

// From the start of every small list, with and without the bar, no key
// sequence takes the viewer outside its list: the box shows lines that
// exist and the bar stays inside the box.
TEST(MenuKeys, ViewerNeverLeavesItsList)
{
    // Includes a key the viewer does not handle ('x') and the two that end it.
    const int keys[] = {KEY_UP,   KEY_DOWN, KEY_TAB, KEY_SPACE, KEY_BACKSPACE, KEY_SHIFT_TAB, KEY_PGUP,
                        KEY_PGDN, KEY_HOME, KEY_END, 'x',       KEY_ENTER,     KEY_ESC};
    // Box heights up to 8 exceed lists of up to 7 lines, so viewer_start's clamping is covered as
    // well.
    for (int count = 0; count <= 7; ++count)
        for (int visible = 1; visible <= 8; ++visible)
            for (bool bar : {false, true}) {
                // States are keyed by (top, cursor) alone, since count, box height and bar stay
                // fixed inside one search.
                std::set<std::tuple<int, int>> seen;
                std::set<int> chosen;
                std::vector<ViewerState> todo{viewer_start(count, visible, bar)};
                while (!todo.empty()) {
                    const ViewerState v = todo.back();
                    todo.pop_back();
                    if (!seen.insert({v.top, v.cursor}).second) continue;
                    const std::string what = std::to_string(count) + " lines, " + std::to_string(visible) +
                                             " rows, top " + std::to_string(v.top) + " cursor " +
                                             std::to_string(v.cursor);
                    ASSERT_GE(v.top, 0) << what;
                    // The box never shows a line past the end: for an empty list both top and box
                    // height stay 0.
                    ASSERT_LE(v.top + v.visible, count) << what;
                    ASSERT_GE(v.cursor, 0) << what;
                    // The max keeps cursor 0 allowed when the box height is 0.
                    ASSERT_LE(v.cursor, std::max(v.visible - 1, 0)) << what;
                    // Without the bar only PgDn and End choose a row other than the first.
                    ASSERT_TRUE(bar || v.cursor == 0 || v.cursor == v.visible - 1) << what;
                    for (int key : keys) {
                        const ViewerStep s = viewer_step(v, key);
                        if (s.ends) {
                            // An ending step yields top + cursor only for Enter on a non-empty
                            // list, and -1 otherwise.
                            ASSERT_EQ(s.result, key == KEY_ENTER && count > 0 ? v.top + v.cursor : -1) << what;
                            ASSERT_LT(s.result, count) << what;
                            if (s.result >= 0) chosen.insert(s.result);
                        } else {
                            todo.push_back(s.next);
                        }
                    }
                }
                // With the bar every line can be chosen.
                if (bar) {
                    // With the bar, Enter from the reachable states must pick every index
                    // 0..count-1.
                    EXPECT_EQ(static_cast<int>(chosen.size()), count) << count << " lines, " << visible;
                }
            }
}

TEST(MenuKeys, FieldStartsAfterItsText)
{
    struct Case {
        const char* text;
        int width;
        std::string field;
        int cursor;
    };
    // The text is padded with spaces or cut to the width, and the cursor goes after its last
    // non-white character: "  ab" at width 8 gives 4, and a cut text leaves the cursor at the
    // width, one past the last column. The text ends at its first zero byte; a null text, or a
    // width of zero or less, is empty.
    const Case cases[] = {
        {"ABCDEFG", 12, "ABCDEFG     ", 7},
        {"abcdefghij", 4, "abcd", 4},  // cut to the width: the cursor past the field
        {"", 5, "     ", 0},
        {"     ", 5, "     ", 0},
        {"  ab", 8, "  ab    ", 4},
        {"ab\t \t", 12, "ab\t \t       ", 2},
        {"ab\0cd", 6, "ab    ", 2},  // up to the first zero byte
        {"abc", 0, "", 0},
        {"abc", -3, "", 0},
        {nullptr, 3, "   ", 0},
    };
    for (const Case& c : cases) {
        const FieldState f = field_start(c.text, c.width, true);
        EXPECT_EQ(f.text, c.field) << (c.text ? c.text : "null") << " " << c.width;
        // The undo copy starts as the padded field.
        EXPECT_EQ(f.undo, c.field);
        EXPECT_EQ(f.cursor, c.cursor) << (c.text ? c.text : "null") << " " << c.width;
        EXPECT_TRUE(f.insert);
    }
    // The insert flag comes from the third argument.
    EXPECT_FALSE(field_start("x", 3, false).insert);
}

TEST(MenuKeys, FieldTextEndsBeforeItsTrailingWhiteSpace)
{
    struct Case {
        std::string text;
        int end;
    };
    // Space, tab, \n, \v, \f and \r count as trailing white space, while \x01 and \xff do not;
    // leading spaces are part of the text, so " a" ends at 2.
    const Case cases[] = {{"ab   ", 2}, {"ab\t \t", 2}, {"     ", 0}, {"", 0},     {"a\n", 1},
                          {"a\v\f\r", 1}, {" a", 2},    {"a\x01", 2}, {"abc", 3}, {"a\xff ", 2}};
    for (const Case& c : cases) EXPECT_EQ(field_text_end(c.text), c.end) << '"' << c.text << '"';
}

TEST(MenuKeys, FieldKeys)
{
    struct Case {
        const char* name;
        std::string text;
        int cursor;
        bool insert;
        int key;
        std::string next_text;
        int next_cursor;
        bool redraw, typed;
    };
    // In a full field, insert shifts the rest right and drops the last column ("abcde" + X at 0
    // gives "Xabcd"); redraw is set only when characters after the cursor move. The cursor may sit
    // at the width, past the field, where typing does nothing (typed false); Backspace there
    // removes the last column ("abc" becomes "ab ") and Del does nothing. Right stops at the last
    // column, and End goes to the text's end, which is the width for a full field.
    const Case cases[] = {
        {"insert appends after the text", "abc     ", 3, true, 'x', "abcx    ", 4, true, true},
        {"insert in the middle", "abcdef    ", 1, true, 'X', "aXbcdef   ", 2, true, true},
        {"insert drops the last column", "abcde", 0, true, 'X', "Xabcd", 1, true, true},
        {"insert into the last column", "abcd ", 4, true, 'e', "abcde", 5, false, true},
        {"overwrite", "abcdef", 1, false, 'X', "aXcdef", 2, false, true},
        {"overwrite the last column", "abcd ", 4, false, 'e', "abcde", 5, false, true},
        {"typing past the field", "abcde", 5, true, 'f', "abcde", 5, false, false},
        {"overwriting past the field", "abcde", 5, false, 'f', "abcde", 5, false, false},
        {"control characters are text", "a   ", 1, true, 1, "a\x01  ", 2, true, true},
        {"a line feed is text", "a   ", 1, false, 10, "a\n  ", 2, false, true},
        {"character 255 is text", "a   ", 1, false, 255, "a\xff  ", 2, false, true},
        {"Left", "abc  ", 2, true, KEY_LEFT, "abc  ", 1, false, false},
        {"Left at column 0", "abc  ", 0, true, KEY_LEFT, "abc  ", 0, false, false},
        {"Left from past the field", "abcde", 5, true, KEY_LEFT, "abcde", 4, false, false},
        {"Right", "abc  ", 2, true, KEY_RIGHT, "abc  ", 3, false, false},
        {"Right stops at the last column", "abc  ", 4, true, KEY_RIGHT, "abc  ", 4, false, false},
        {"Right past the field stays", "abcde", 5, true, KEY_RIGHT, "abcde", 5, false, false},
        {"Home", "abc  ", 3, true, KEY_HOME, "abc  ", 0, false, false},
        {"End", "ab c   ", 0, true, KEY_END, "ab c   ", 4, false, false},
        {"End of a blank field", "   ", 2, true, KEY_END, "   ", 0, false, false},
        {"End of a full field is past it", "abcde", 0, true, KEY_END, "abcde", 5, false, false},
        {"Backspace", "abcdef  ", 4, true, KEY_BACKSPACE, "abcef   ", 3, true, false},
        {"Backspace at column 0", "abc     ", 0, true, KEY_BACKSPACE, "abc     ", 0, false, false},
        {"Backspace past the field", "abc", 3, true, KEY_BACKSPACE, "ab ", 2, true, false},
        {"Del at column 0", "abc     ", 0, true, KEY_DEL, "bc      ", 0, true, false},
        {"Del in the last column", "abcde", 4, true, KEY_DEL, "abcd ", 4, true, false},
        {"Del past the field", "abc", 3, true, KEY_DEL, "abc", 3, false, false},
        {"Ins", "abc", 1, true, KEY_INS, "abc", 1, false, false},
        {"other extended keys", "abc", 1, true, KEY_PGUP, "abc", 1, false, false},
        {"", "abc", 1, true, KEY_PGDN, "abc", 1, false, false},
        {"", "abc", 1, true, KEY_F1, "abc", 1, false, false},
        {"", "abc", 1, true, KEY_DEL + 1, "abc", 1, false, false},
        {"a field of no width: typing", "", 0, true, 'x', "", 0, false, false},
        {"a field of no width: Del", "", 0, true, KEY_DEL, "", 0, false, false},
        {"a field of no width: Right", "", 0, true, KEY_RIGHT, "", 0, false, false},
        {"a field of no width: End", "", 0, true, KEY_END, "", 0, false, false},
    };
    for (const Case& c : cases) {
        // Undo is set to the same text, so the final check shows that no editing key touches it.
        const FieldState before{c.text, c.text, c.cursor, c.insert};
        const FieldStep s = field_step(before, c.key);
        const std::string what = std::string(c.name) + " (" + key_name(c.key) + ")";
        EXPECT_FALSE(s.ends) << what;
        EXPECT_EQ(s.next.text, c.next_text) << what;
        EXPECT_EQ(s.next.cursor, c.next_cursor) << what;
        // Only Ins flips insert mode.
        EXPECT_EQ(s.next.insert, c.key == KEY_INS ? !c.insert : c.insert) << what;
        EXPECT_EQ(s.redraw, c.redraw) << what;
        EXPECT_EQ(s.typed, c.typed) << what;
        EXPECT_EQ(s.next.undo, c.text) << what;
    }
}

TEST(MenuKeys, FieldEndsOnItsKeysAsItIs)
{
    // Each of these keys ends the field and leaves the text and cursor as they are; Esc does not
    // bring back the undo text.
    for (int key : {KEY_ENTER, KEY_ESC, KEY_TAB, KEY_SHIFT_TAB, KEY_UP, KEY_DOWN, KEY_F2, KEY_F10}) {
        const FieldState before{"zz x  ", "abc   ", 2, false};
        const FieldStep s = field_step(before, key);
        EXPECT_TRUE(s.ends) << key_name(key);
        EXPECT_EQ(s.next.text, "zz x  ") << key_name(key);  // Esc undoes nothing
        EXPECT_EQ(s.next.cursor, 2);
        EXPECT_FALSE(s.redraw);
    }
}

TEST(MenuKeys, CtrlBackspaceBringsBackTheTextAndKeepsTheCursor)
{
    const FieldState before{"zz      ", "abc     ", 2, true};
    // Ctrl+Backspace copies the undo text back and asks for a redraw, but leaves the cursor where
    // it was.
    const FieldStep s = field_step(before, KEY_CTRL_BACKSPACE);
    EXPECT_FALSE(s.ends);
    EXPECT_EQ(s.next.text, "abc     ");
    EXPECT_EQ(s.next.cursor, 2);
    EXPECT_TRUE(s.redraw);
}

// Keys one after another, as edit_line gives them.
TEST(MenuKeys, FieldKeySequences)
{
    struct Case {
        const char* name;
        const char* initial;
        int width;
        bool insert;
        std::vector<int> keys;
        std::string text;
        int cursor;
    };
    // Second case traced: "abc" at width 8, cursor 3; Backspace gives "ab" at 2, two z's give
    // "abzz" at 4, Home then Del gives "bzz", and Ctrl+Backspace restores "abc     " with the
    // cursor still at 0. Fourth: 'e' fills the last column with the cursor at 5, Left returns to
    // 4, and the inserted X drops the old 'e'.
    const Case cases[] = {
        {"one character after a 7-character name, then End", "ABCDEFG", 12, true, {'x', KEY_HOME, KEY_END},
         "ABCDEFGx    ", 8},
        {"Backspace, typing and Del, then undo", "abc", 8, true,
         {KEY_BACKSPACE, 'z', 'z', KEY_HOME, KEY_DEL, KEY_CTRL_BACKSPACE}, "abc     ", 0},
        {"typing into the last column, then more", "abcd", 5, true, {'e', 'f', 'g'}, "abcde", 5},
        {"back from past the field", "abcd", 5, true, {'e', KEY_LEFT, 'X'}, "abcdX", 5},
        {"Ins then overwrite", "abcdef", 12, true, {KEY_INS, KEY_HOME, 'X', KEY_INS, 'Y'}, "XYbcdef     ", 2},
    };
    for (const Case& c : cases) {
        FieldState f = field_start(c.initial, c.width, c.insert);
        // Each step's next state feeds the following key, as in a live edit.
        for (int key : c.keys) f = field_step(f, key).next;
        EXPECT_EQ(f.text, c.text) << c.name;
        EXPECT_EQ(f.cursor, c.cursor) << c.name;
    }
}

}  // namespace
