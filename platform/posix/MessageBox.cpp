// Message boxes of the Linux layer: modal boxes over the terminal, answered by keys.
#include <algorithm>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/Overlay.h"
#include "platform/posix/Terminal.h"

namespace platform::posix {

namespace {

constexpr int IconColumns = 5;  // " i " and two blanks before the text

// Breaks the text at its newlines, dropping a '\r' before each, and wraps every piece to the width
// in cells. One source line can therefore give several box lines.
std::vector<std::u32string> BoxLines(const std::string& text, int width) {
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t last = end;
        if (last > start && text[last - 1] == '\r') --last;
        for (std::u32string& line :
             WrapText(DisplayText(text.data() + start, last - start), width, CellWidth))
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::u32string ButtonText(const MessageBoxModel& model, int index) {
    const char* label = model.ButtonLabel(index);
    return U"[ " + DisplayText(label, std::char_traits<char>::length(label)) + U" ]";
}

}  // namespace

void DrawMessageBox(Overlay* overlay, const MessageBoxModel& model, const std::string& text,
                    const std::string& caption) {
    const int iconColumns = model.Icon() != 0 ? IconColumns : 0;
    // An 80-column terminal with an icon leaves 80 - 12 - 5 = 63, held to 60; 40 columns without
    // an icon leave 28. The lower bound keeps the wrap width positive on a very narrow terminal.
    const int wrapWidth = std::clamp(TerminalColumns() - 12 - iconColumns, 10, 60);
    const std::vector<std::u32string> lines = BoxLines(text, wrapWidth);
    const std::u32string title = DisplayText(caption.data(), caption.size());

    int textWidth = 0;
    for (const std::u32string& line : lines) textWidth = std::max(textWidth, TextWidth(line));
    int buttonsWidth = 0;
    for (int i = 0; i < model.ButtonCount(); ++i)
        buttonsWidth += TextWidth(ButtonText(model, i)) + (i > 0 ? 3 : 0);
    // The widest of text, buttons and title decides. The title asks for 4 more so that Frame can
    // set it between blanks without cutting it.
    const int inner = std::max({iconColumns + textWidth, buttonsWidth, TextWidth(title) + 4, 20});
    const int textRows = std::max(static_cast<int>(lines.size()), model.Icon() != 0 ? 1 : 0);

    // The 5 extra rows are two of frame, a blank above and below the text, and the buttons; the 4
    // extra columns are the frame and a blank on each side. One line of text makes 6 rows, with
    // text in row 2 and buttons in row 4.
    if (!overlay->Place(textRows + 5, inner + 4)) return;
    overlay->Fill(BoxAttribute);
    overlay->Frame(BoxAttribute, title);
    if (model.Icon() != 0) {
        const std::u32string icon{U' ', static_cast<char32_t>(model.Icon()), U' '};
        overlay->Text(2, 2, icon, 3, IconAttribute);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        overlay->Text(2 + static_cast<int>(i), 2 + iconColumns, lines[i], inner - iconColumns,
                      BoxAttribute);
    int column = (overlay->Width() - buttonsWidth) / 2;
    for (int i = 0; i < model.ButtonCount(); ++i) {
        const std::u32string button = ButtonText(model, i);
        // Focus looks as it does in the file list; the other buttons are plain box text.
        overlay->Text(overlay->Height() - 2, column, button, TextWidth(button),
                      i == model.Focus() ? FocusAttribute : BoxAttribute);
        column += TextWidth(button) + 3;
    }
    // This only queues the box; RunMessageBox sends it with FlushOverlays.
    overlay->Stage();
}

std::int32_t RunMessageBox(const std::string& text, const std::string& caption,
                           std::uint32_t style) {
    MessageBoxModel model(style);
    // With no terminal to ask on, the box answers at once as Esc would: No for a yes/no box, OK
    // otherwise.
    if (!TerminalActive()) return model.CancelAnswer();
    // Returns the earlier visibility, which is put back at the end, or ERR where the terminal
    // cannot change it.
    const int cursor = curs_set(0);
    Overlay overlay;
    std::int32_t answer = model.CancelAnswer();
    // Each turn draws again, since the last key may have moved the focus.
    while (true) {
        DrawMessageBox(&overlay, model, text, caption);
        FlushOverlays();
        TerminalKey key{};
        // When no more keys can be read, the cancel answer set above stands.
        if (!ReadTerminalKey(&key)) break;
        if (key.Resize) {
            // Dropping the window makes the next turn create one centred for the new size, after
            // what lay beneath has been repainted.
            overlay.Close();
            RepaintAll();
            continue;
        }
        if (model.Feed(key)) {
            answer = model.Answer();
            break;
        }
    }
    // The window goes before the repaint, because deleting it does not by itself restore the
    // screen under it.
    overlay.Close();
    if (cursor != ERR) curs_set(cursor);
    RepaintAll();
    return answer;
}

}  // namespace platform::posix

namespace platform {

std::int32_t MessageBoxA(HWND /*owner*/, const char* text, const char* caption,
                         std::uint32_t style) {
    return posix::RunMessageBox(text != nullptr ? text : "", caption != nullptr ? caption : "Error",
                                style);
}

}  // namespace platform
