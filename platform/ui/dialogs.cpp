/*
 * Shows message boxes and file dialogs to the scripted user instead of opening windows. MessageDlg
 * and ShowMessage build a MessageRecord and pass it to ui::ShowBoxOrFail, which supplies the
 * chosen result. TOpenDialog::Execute takes the next scripted file answer and logs the dialog in
 * ui::Record.
 */
#include "ui/dialogs.h"

#include "text/utf.h"
#include "ui/script.h"

namespace vcl {

namespace {

ui::DialogKind KindOf(TMsgDlgType t) {
    switch (t) {
        case TMsgDlgType::mtWarning: return ui::DialogKind::Warning;
        case TMsgDlgType::mtError: return ui::DialogKind::Error;
        case TMsgDlgType::mtInformation: return ui::DialogKind::Information;
        case TMsgDlgType::mtConfirmation: return ui::DialogKind::Confirmation;
        default: return ui::DialogKind::Custom;
    }
}

// Buttons become modal results in the table's order, not the caller's; e.g. mbCancel|mbOK gives
// {mrOk, mrCancel}.
std::vector<int> ResultsOf(TMsgDlgButtons b) {
    static const std::pair<TMsgDlgBtn, int> map[] = {
        {mbYes, mrYes}, {mbNo, mrNo}, {mbOK, mrOk}, {mbCancel, mrCancel}, {mbAbort, mrAbort},
        {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbNoToAll, mrNoToAll},
        {mbYesToAll, mrYesToAll}, {mbClose, mrClose}};
    std::vector<int> out;
    for (auto [btn, result] : map)
        if (b & btn) out.push_back(result);
    return out;
}

}  // namespace

int MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    ui::MessageRecord box;
    box.source = "MessageDlg";
    box.kind = KindOf(type);
    box.text = msg;
    box.buttons = ResultsOf(buttons);
    box.helpContext = helpContext;
    return ui::ShowBoxOrFail(box);
}

void ShowMessage(const String& msg) {
    ui::MessageRecord box;
    box.source = "ShowMessage";
    box.kind = ui::DialogKind::Custom;
    box.text = msg;
    box.buttons = {mrOk};
    ui::ShowBoxOrFail(box);
}

bool TOpenDialog::Execute() {
    ui::FileDialogRecord rec{IsSave(), Title, Filter, InitialDir, FileName, false, {}};
    auto answer = ui::User().TakeFileAnswer();
    // No scripted answer fails the script.
    if (!answer) {
        // The dialog is logged before the throw, so the record still shows what was asked.
        ui::Record().fileDialogs.push_back(rec);
        throw ui::EScriptFailure(std::string("Unscripted ") + (IsSave() ? "save" : "open") + " file dialog '" +
                                 plat::ToUtf8(Name()) + "' (title \"" + plat::ToUtf8(Title) + "\", filter \"" +
                                 plat::ToUtf8(Filter) + "\")");
    }
    // An answer without a file acts as a cancel: FileName stays as it was and the result is false.
    if (*answer) {
        rec.ok = true;
        rec.chosen = **answer;
        FileName = **answer;
    }
    ui::Record().fileDialogs.push_back(rec);
    return rec.ok;
}

}  // namespace vcl
