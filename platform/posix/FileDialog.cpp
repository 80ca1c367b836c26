// File dialogs of the Linux layer: a folder list and a name field in a box over the
// terminal. A chosen name is only ever a path handed back to the caller.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/Platform.h"
#include "platform/posix/Overlay.h"
#include "platform/posix/Terminal.h"

namespace platform::posix {

namespace {

constexpr int NameColumn = 8;  // after "  Name: "

// For drawing only: the model keeps the original bytes, so a replaced character never gets into
// the path handed back.
std::u32string Shown(const std::string& bytes) { return DisplayText(bytes.data(), bytes.size()); }

void DrawFileDialog(Overlay* overlay, FileDialogModel* model) {
    // A terminal of 80 by 24 gives a box of 76 by 22.
    const int width = std::clamp(TerminalColumns() - 4, 30, 86);
    const int height = std::clamp(TerminalRows() - 2, 12, 30);
    if (!overlay->Place(height, width)) return;
    const int h = overlay->Height(), w = overlay->Width();
    // Three rows above the list and five from the lower rule down are taken: with h = 22 the list
    // has 14 rows, 3 to 16, and the rule is on row 17.
    const int listTop = 3, listRows = std::max(h - 8, 1);
    // This may move the selection and the scroll position to suit the new height, so it comes
    // before Top() and Selected() are read.
    model->SetPageRows(listRows);

    overlay->Fill(BoxAttribute);
    overlay->Frame(BoxAttribute, Shown(model->Title()));
    // The label takes 8 columns, so the folder gets w - 12 of the w - 4 available.
    overlay->Text(1, 2, U"Folder: " + FitTail(Shown(model->Folder()), w - 12), w - 4, BoxAttribute);
    overlay->Rule(2, BoxAttribute);
    overlay->Rule(h - 5, BoxAttribute);

    const std::vector<FolderEntry>& entries = model->Entries();
    const int count = static_cast<int>(entries.size());
    if (count == 0) overlay->Text(listTop, 3, U"(nothing here)", w - 6, BoxAttribute);
    for (int row = 0; row < listRows; ++row) {
        const int index = model->Top() + row;
        if (index >= count) break;
        const FolderEntry& entry = entries[static_cast<std::size_t>(index)];
        std::u32string name = Shown(entry.Name);
        if (entry.Folder) name += U'/';
        const bool selected = index == model->Selected();
        const std::uint16_t attribute =
            !selected ? BoxAttribute : (model->ListFocus() ? FocusAttribute : ButtonAttribute);
        overlay->Text(listTop + row, 2, Padded(FitHead(name, w - 6)), w - 4, attribute, selected);
    }
    // Where the list goes on beyond the box.
    if (model->Top() > 0) overlay->Text(2, w - 8, U" more ", 6, BoxAttribute);
    // Drawn over the rule, so it comes after it. With 14 rows and 20 entries it shows until Top()
    // reaches 6.
    if (model->Top() + listRows < count) overlay->Text(h - 5, w - 8, U" more ", 6, BoxAttribute);

    const int fieldWidth = w - NameColumn - 2;
    // One column less than the field, which leaves room for the cursor after the last character.
    const std::u32string name = FitTail(Shown(model->Name()), fieldWidth - 1);
    overlay->Text(h - 4, 2, U"Name:", 5, BoxAttribute);
    overlay->Text(h - 4, NameColumn, name, fieldWidth, FieldAttribute, true);
    overlay->Text(h - 3, 2, FitHead(Shown(model->Status()), w - 4), w - 4, WarningAttribute);
    const bool open = model->DialogSide() == FileDialogModel::Side::Open;
    overlay->Text(h - 2, 2,
                  FitHead(open ? U"Enter: open or choose  Esc: cancel  Tab: list or name  "
                                 U"arrows PgUp PgDn Home End"
                               : U"Enter: open or save  Esc: cancel  Tab: list or name  "
                                 U"arrows PgUp PgDn Home End",
                          w - 4),
                  w - 4, BoxAttribute);
    overlay->PlaceCursor(h - 4, NameColumn + TextWidth(name));
    overlay->Stage();
}

// Runs the dialog until the model closes or no key can be read. The caller's buffer is written
// only when a file was chosen; on a false return it is left as it was.
bool RunFileDialog(FileDialogModel::Side side, OPENFILENAMEA* record) {
    if (record == nullptr || record->lpstrFile == nullptr || record->nMaxFile == 0) return false;
    if (!TerminalActive()) return false;  // as if cancelled at once
    char here[PATH_MAX];
    const std::string start = DialogStartFolder(getcwd(here, sizeof here) != nullptr ? here : "/");
    FileDialogModel model(side, *record, start);

    // Keeps the former cursor visibility, which is put back at the end unless curs_set reported
    // ERR.
    const int cursor = curs_set(1);
    Overlay dialog, confirm;
    while (true) {
        // The question has been answered but its box is still open: it is closed and the screen
        // repainted before the dialog is drawn again.
        if (model.Confirm() == nullptr && confirm.Open()) {
            confirm.Close();
            RepaintAll();
        }
        DrawFileDialog(&dialog, &model);
        if (model.Confirm() != nullptr) {
            curs_set(0);
            // Drawn after the dialog, since the question belongs on top of it.
            DrawMessageBox(&confirm, *model.Confirm(), model.ConfirmText(), model.Title());
        } else {
            curs_set(1);
        }
        FlushOverlays();
        TerminalKey key{};
        if (!ReadTerminalKey(&key)) break;
        // Both boxes are closed so that the next pass places them for the new size. The key never
        // reaches the model, and the typed name and any open question stay.
        if (key.Resize) {
            dialog.Close();
            confirm.Close();
            RepaintAll();
            continue;
        }
        if (model.Feed(key)) break;
    }
    dialog.Close();
    confirm.Close();
    if (cursor != ERR) curs_set(cursor);
    RepaintAll();

    // The terminating zero needs a byte too: a path of 259 bytes just fits a buffer of 260. Enter
    // refuses longer paths with a message, and this check guards the copy itself.
    if (!model.Chosen() || model.Result().size() + 1 > record->nMaxFile) return false;
    std::memcpy(record->lpstrFile, model.Result().c_str(), model.Result().size() + 1);
    return true;
}

}  // namespace

}  // namespace platform::posix

namespace platform {

bool GetOpenFileNameA(OPENFILENAMEA* dialog) {
    return posix::RunFileDialog(posix::FileDialogModel::Side::Open, dialog);
}

// On this side the model adds the default extension to a name without one, and asks before
// replacing a file if OFN_OVERWRITEPROMPT is set.
bool GetSaveFileNameA(OPENFILENAMEA* dialog) {
    return posix::RunFileDialog(posix::FileDialogModel::Side::Save, dialog);
}

}  // namespace platform
