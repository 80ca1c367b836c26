// Keys as the terminal front end hands them over, for feeding the dialog models.
#pragma once

#include <curses.h>

#include <string>
#include <vector>

#include "platform/posix/DialogText.h"
#include "platform/posix/FileDialogModel.h"
#include "platform/posix/MessageBoxModel.h"
#include "platform/posix/TerminalMapping.h"

namespace dialogs_test {

using platform::posix::KeyForCharacter;
using platform::posix::KeyForKeyCode;
using platform::posix::TerminalKey;

// Enter, Esc, Tab and Space are built as characters, so Enter is the line feed U+000A here and not
// the curses code KEY_ENTER.
inline TerminalKey EnterKey() { return KeyForCharacter(U'\n'); }
inline TerminalKey EscKey() { return KeyForCharacter(U'\x1B'); }
inline TerminalKey TabKey() { return KeyForCharacter(U'\t'); }
inline TerminalKey SpaceKey() { return KeyForCharacter(U' '); }
// The KEY_ constants must go through KeyForKeyCode, because their numbers overlap those of Unicode
// characters. KEY_UP, for instance, is 259 in ncurses, which as a character would be U+0103, a
// letter to type instead of an arrow.
inline TerminalKey BackKey() { return KeyForKeyCode(KEY_BACKSPACE); }
inline TerminalKey UpKey() { return KeyForKeyCode(KEY_UP); }
inline TerminalKey DownKey() { return KeyForKeyCode(KEY_DOWN); }
inline TerminalKey LeftKey() { return KeyForKeyCode(KEY_LEFT); }
inline TerminalKey RightKey() { return KeyForKeyCode(KEY_RIGHT); }
inline TerminalKey HomeKey() { return KeyForKeyCode(KEY_HOME); }
inline TerminalKey EndKey() { return KeyForKeyCode(KEY_END); }
inline TerminalKey PageUpKey() { return KeyForKeyCode(KEY_PPAGE); }
inline TerminalKey PageDownKey() { return KeyForKeyCode(KEY_NPAGE); }
inline TerminalKey ResizeKey() { return KeyForKeyCode(KEY_RESIZE); }
inline TerminalKey CharKey(char32_t c) { return KeyForCharacter(c); }

// The characters of a UTF-8 text, one key each.
inline std::vector<TerminalKey> TypedKeys(const std::string& utf8) {
    std::vector<TerminalKey> keys;
    // The loop runs over decoded characters, not bytes, so a letter that takes two bytes in UTF-8
    // makes one key. An empty text makes no keys.
    for (char32_t c : platform::posix::DisplayText(utf8.data(), utf8.size()))
        keys.push_back(KeyForCharacter(c));
    return keys;
}

}  // namespace dialogs_test
