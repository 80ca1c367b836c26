// The message box of the Linux layer as a plain state machine: fed terminal keys, it
// produces its answer, while MessageBox.cpp only draws it. Nothing here touches the
// terminal, so the behaviour is testable without one.
#pragma once

#include <cstdint>

#include "platform/Types.h"
#include "platform/posix/Terminal.h"

namespace platform::posix {

// The key's virtual-key code, or the one its control character stands for when it came
// without a code: how the dialogs and boxes read a key.
std::uint16_t DialogKey(const TerminalKey& key);

class MessageBoxModel {
public:
    static constexpr int MaxButtons = 2;

    explicit MessageBoxModel(std::uint32_t style);

    int ButtonCount() const { return buttonCount_; }
    const char* ButtonLabel(int index) const;
    int Focus() const { return focus_; }
    // The glyph of the style's icon, or 0 for none.
    char Icon() const { return icon_; }

    // Takes one key; true once the box has its answer.
    bool Feed(const TerminalKey& key);
    bool Done() const { return answer_ != 0; }
    std::int32_t Answer() const { return answer_; }
    // What Esc (or input that ended) answers.
    std::int32_t CancelAnswer() const;

private:
    int buttonCount_ = 1;
    std::int32_t buttons_[MaxButtons]{};
    int focus_ = 0;
    char icon_ = 0;
    std::int32_t answer_ = 0;
};

}  // namespace platform::posix
