/*
 * Turns the style bits of a message box into buttons and an icon, then keys into a focus and at
 * last an answer. The constructor fixes the buttons; Feed reads a key through DialogKey and either
 * moves the focus, sets the answer or ignores it. A zero answer means the box is still open, which
 * is what Done tests.
 */
#include "platform/posix/MessageBoxModel.h"

namespace platform::posix {

std::uint16_t DialogKey(const TerminalKey& key) {
    if (key.VirtualKey != 0) return key.VirtualKey;
    switch (key.Character) {
    case U'\r':
    case U'\n': return VK_RETURN;
    case U'\t': return VK_TAB;
    case U'\x1B': return VK_ESCAPE;
    case U'\b':
    case U'\x7F': return VK_BACK;
    case U' ': return VK_SPACE;
    default: return 0;
    }
}

MessageBoxModel::MessageBoxModel(std::uint32_t style) {
    if ((style & 0xF) == MB_YESNO) {
        buttonCount_ = 2;
        buttons_[0] = IDYES;
        buttons_[1] = IDNO;
    } else {
        buttonCount_ = 1;
        buttons_[0] = IDOK;
    }
    switch (style & 0xF0) {
    case MB_ICONERROR: icon_ = 'x'; break;
    case MB_ICONQUESTION: icon_ = '?'; break;
    case 0x30: icon_ = '!'; break;
    case MB_ICONINFORMATION: icon_ = 'i'; break;
    default: icon_ = 0; break;
    }
}

const char* MessageBoxModel::ButtonLabel(int index) const {
    switch (buttons_[index]) {
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "OK";
    }
}

std::int32_t MessageBoxModel::CancelAnswer() const { return buttonCount_ == 2 ? IDNO : IDOK; }

bool MessageBoxModel::Feed(const TerminalKey& key) {
    // The first answer stays: keys fed after it change nothing.
    if (Done()) return true;
    if (key.Resize) return false;
    const char32_t c = key.Character;
    const bool yesNo = buttonCount_ == 2;
    const std::uint16_t code = DialogKey(key);
    // The letter's key code counts only when the key brought no character; otherwise the character
    // decides.
    if (yesNo && (c == U'y' || c == U'Y' || (c == 0 && code == 'Y'))) {
        answer_ = IDYES;
    } else if (yesNo && (c == U'n' || c == U'N' || (c == 0 && code == 'N'))) {
        answer_ = IDNO;
    } else {
        switch (code) {
        case VK_RETURN:
        case VK_SPACE: answer_ = buttons_[focus_]; break;
        case VK_ESCAPE: answer_ = CancelAnswer(); break;
        case VK_TAB:
        case VK_RIGHT:
        case VK_DOWN: focus_ = (focus_ + 1) % buttonCount_; break;
        case VK_LEFT:
        // Adding the count less one steps back without going negative: from 0 of 2 buttons, (0 + 2
        // - 1) % 2 = 1.
        case VK_UP: focus_ = (focus_ + buttonCount_ - 1) % buttonCount_; break;
        default: break;
        }
    }
    return Done();
}

}  // namespace platform::posix
