/*
 * Builds the edit dialogs for one parameter and moves the value and security level between their
 * controls and fields_. The base dialog lays out a current/new pair: a text box, or a list when
 * the parameter is enumerated. BuildFrame then wraps any value part with the title, range, help,
 * level list and the OK, Cancel and Help buttons. Derived dialogs use the NoValueControls
 * constructor, build their own value part, then call BuildFrame, TransferDataToWindow and
 * FocusValue in that order, because level_ exists only after BuildFrame. Enter goes through
 * PressOk, so wxDialog's OK handling runs TransferDataFromWindow, and a false return keeps the
 * dialog open. The IPv4 dialog splits an address into four octet boxes that filter typing and
 * paste, and joins them back into dotted text on OK.
 */
#include "views/ui/CParamEditDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "model/Param.h"
#include "model/ValueCodec.h"
#include "platform/ui/WxText.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {
// Added to the fields' help id to form the context OnHelp records: a help id of 12 becomes
// 0x1000C.
constexpr int kHelpContextBase = 0x10000;
// Shown whenever IsOctetText rejects a box, on OK or after a digits-only paste into one box.
constexpr const char* kOctetMessage = "Enter a number from 0 to 255";
constexpr const char* kNotAnAddressMessage =
    "The pasted text is not an IP address: enter four numbers from 0 to 255, such as 192.168.0.1.";

}  // namespace

// Shared by both public constructors: it keeps the parameter by reference, so the CParam must
// outlive the dialog, and it creates no controls.
CParamEditDlg::CParamEditDlg(wxWindow* parent, const CParam& param, EditFields fields, NoValueControls)
    : wxDialog(parent, wxID_ANY, "Edit Program Code Data"), param_(param), fields_(std::move(fields)) {
    // Bound here so that every dialog, base or derived, repeats its focus once it is shown.
    Bind(wxEVT_INIT_DIALOG, &CParamEditDlg::OnInitDialog, this);
}

CParamEditDlg::CParamEditDlg(wxWindow* parent, const CParam& param, EditFields fields)
    : CParamEditDlg(parent, param, std::move(fields), NoValueControls{}) {
    // The value part is built before the frame that wraps it.
    auto* body = new wxBoxSizer(wxVERTICAL);
    BuildValueControls(body);
    BuildFrame(body, true);
    // Must follow BuildFrame, because LevelToWindow fills the level_ list created there.
    TransferDataToWindow();
    // Whichever value control BuildValueControls created gets the focus; the other pointer is
    // null.
    if (enumChoice_) FocusValue(enumChoice_);
    else FocusValue(newValue_);
}

void CParamEditDlg::BuildValueControls(wxBoxSizer* body) {
    // Labels go in column 0, controls in column 1, and only column 1 takes the extra width.
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(this, 1195, "Current:"), 0, wxALIGN_CENTER_VERTICAL);
    current_ = new wxTextCtrl(this, 1005, wxString(), wxDefaultPosition, wxSize(260, -1), wxTE_READONLY);
    grid->Add(current_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, 1194, "New:"), 0, wxALIGN_CENTER_VERTICAL);
    // The value box and the enumeration list share one place.
    if (param_.IsEnumerated()) {
        // Exactly one of enumChoice_ and newValue_ is created; the transfer methods branch on
        // enumChoice_ to tell which.
        enumChoice_ = new wxChoice(this, 1203);
        // Items follow EnumTexts order, so a list index is what EnumChoiceOfText and
        // EnumTextOfChoice convert to and from.
        for (const std::string& text : param_.EnumTexts()) enumChoice_->Append(ToWx(text));
        grid->Add(enumChoice_, 1, wxEXPAND);
    } else {
        newValue_ = new wxTextCtrl(this, 1006, wxString(), wxDefaultPosition, wxSize(260, -1), wxTE_PROCESS_ENTER);
        AcceptOnEnter(newValue_);
        // For text parameters the maximum is a length: 40 limits the box to 40 characters, while a
        // maximum below 1 or of a million or more leaves the box unlimited.
        if (param_.GetDataType() == kTypeText && param_.GetMaximum() >= 1.0f && param_.GetMaximum() < 1e6f)
            newValue_->SetMaxLength(static_cast<unsigned long>(param_.GetMaximum()));
        grid->Add(newValue_, 1, wxEXPAND);
    }
    body->Add(grid, 0, wxEXPAND | wxALL, 10);
}

void CParamEditDlg::BuildFrame(wxBoxSizer* body, bool withRange) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, 1004, ToWx(fields_.title));
    title->SetFont(title->GetFont().Bold());
    top->Add(title, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(body, 0, wxEXPAND);
    // The range line appears only when the caller asks for it and the fields carry a non-empty
    // range text.
    if (withRange && !fields_.rangeText.empty())
        top->Add(new wxStaticText(this, 1009, ToWx(fields_.rangeText)), 0, wxLEFT | wxRIGHT, 10);
    auto* help = new wxStaticText(this, 1007, ToWx(fields_.helpText));
    // Long help texts break at 360 pixels instead of widening the dialog.
    help->Wrap(360);
    top->Add(help, 0, wxALL, 10);

    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    levelRow->Add(new wxStaticText(this, wxID_STATIC, "Security Level:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // List indexes are converted to levels through LevelToChoice and ChoiceToLevel, never used as
    // levels directly.
    level_ = new wxChoice(this, 1010);
    // The hidden sixth level is never offered.
    for (int n = 0; n < 5; ++n) level_->Append(ToWx(SecurityLevelNames[static_cast<size_t>(n)]));
    levelRow->Add(level_, 0);
    top->Add(levelRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // The platform decides the order of the buttons; OK is the default, so
    // Enter accepts, and Escape presses Cancel.
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->AddButton(new wxButton(this, wxID_HELP, "Help"));
    buttons->Realize();
    ok->SetDefault();
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    // Runs after every control is added, so the dialog's size includes a derived value part.
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CParamEditDlg::OnHelp, this, wxID_HELP);
    // A list takes Enter to open itself: on a closed list it accepts, as
    // it does in every other field.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        const int code = key.GetKeyCode();
        // Only a plain Enter on a list is taken; Enter with a modifier, or in a text box, is
        // skipped so the box's own Enter handling applies.
        if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && !key.HasAnyModifiers() &&
            dynamic_cast<wxChoice*>(FindFocus())) {
            PressOk();
            return;
        }
        key.Skip();
    });
    // The help text holds the help id as a decimal string.
    SetHelpText(wxString::Format("%d", fields_.helpId));
    CentreOnParent();
}

// Found by id, so it works for any dialog that BuildFrame built; it returns null before BuildFrame
// runs.
wxButton* CParamEditDlg::OkButton() const { return dynamic_cast<wxButton*>(FindWindow(wxID_OK)); }

void CParamEditDlg::PressOk() {
    // The same path as a click on the default button: validation first.
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    if (wxButton* ok = OkButton()) {
        click.SetEventObject(ok);
        // Sent to the button's own handler, so it travels on to the dialog as a real click would;
        // with no OK button nothing happens.
        ok->GetEventHandler()->ProcessEvent(click);
    }
}

void CParamEditDlg::FocusValue(wxWindow* control) {
    // The user types over the value: the field starts with its text selected.
    initialFocus_ = control;
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
        text->SetFocus();
        text->SelectAll();
    } else if (control) {
        control->SetFocus();
    }
}

void CParamEditDlg::OnInitDialog(wxInitDialogEvent& event) {
    // Focus moves only once the dialog is shown; the selection goes with it.
    event.Skip();
    // Deferred with CallAfter so the focus and selection land after the show has finished, on the
    // control the constructor chose.
    CallAfter([this] { FocusValue(initialFocus_); });
}

void CParamEditDlg::AcceptOnEnter(wxTextCtrl* field) {
    // Needs the wxTE_PROCESS_ENTER style, which both dialogs give to their editable fields.
    field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { PressOk(); });
}

void CParamEditDlg::OnHelp(wxCommandEvent&) {
    // Recorded before the action runs, so the caller can read LastHelpContext even when no action
    // is set.
    lastHelpContext_ = fields_.helpId + kHelpContextBase;
    if (helpAction_) helpAction_();
}

void CParamEditDlg::LevelToWindow() {
    // A level that LevelToChoice maps to a negative index leaves the list with no selection.
    if (level_) level_->SetSelection(LevelToChoice(fields_.level) < 0 ? wxNOT_FOUND : LevelToChoice(fields_.level));
}

void CParamEditDlg::LevelFromWindow() {
    // The raw selection goes to ChoiceToLevel, and it is wxNOT_FOUND when nothing was chosen.
    if (level_) fields_.level = ChoiceToLevel(level_->GetSelection());
}

bool CParamEditDlg::TransferDataToWindow() {
    LevelToWindow();
    if (enumChoice_) {
        // No matching list entry gives a negative index, shown as no selection.
        const int choice = EnumChoiceOfText(param_, fields_.newText);
        // The current box shows the enumeration text for the integer that leads the stored new
        // text.
        current_->ChangeValue(ToWx(param_.GetEnumText(ParseLeadingInt32(fields_.newText))));
        enumChoice_->SetSelection(choice < 0 ? wxNOT_FOUND : choice);
    } else {
        current_->ChangeValue(ToWx(fields_.currentText));
        // ChangeValue sends no text-changed event, unlike SetValue.
        newValue_->ChangeValue(ToWx(fields_.newText));
    }
    return true;
}

bool CParamEditDlg::TransferDataFromWindow() {
    if (enumChoice_) {
        // A list entry needs no check; EnumTextOfChoice turns the index into text and is also
        // given the previous new text.
        fields_.newText = EnumTextOfChoice(enumChoice_->GetSelection(), fields_.newText);
        LevelFromWindow();
        return true;
    }
    const std::string text = ToUtf8(newValue_->GetValue());
    // A text is checked against the maximum as a length; a number is checked against the minimum
    // and maximum as a range.
    ValueCheck check = param_.GetDataType() == kTypeText
                           ? CheckTextLength(text, param_.GetMaximum())
                           : CheckNumberText(text, param_.GetMinimum(), param_.GetMaximum());
    if (!check.ok) {
        // Returning false keeps the dialog open with the input as typed, and fields_ stays
        // unchanged.
        ShowMessage(check.message, MB_OK, 0);
        return false;
    }
    // Stored only after the check passes.
    fields_.newText = text;
    LevelFromWindow();
    return true;
}

// ---------------------------------------------------------------- IPv4

CParamEditIPDlg::CParamEditIPDlg(wxWindow* parent, const CParam& param, EditFields fields)
    : CParamEditDlg(parent, param, std::move(fields), NoValueControls{}) {
    auto* body = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    // Builds one labelled row of four boxes with dot labels between them; only the first box gets
    // the row's id.
    auto addRow = [&](const char* label, int id, std::array<wxTextCtrl*, 4>& fieldsOut, bool readOnly) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (int i = 0; i < 4; ++i) {
            if (i) row->Add(new wxStaticText(this, wxID_ANY, "."), 0, wxALIGN_BOTTOM | wxLEFT | wxRIGHT, 2);
            auto* field = new wxTextCtrl(this, i == 0 ? id : wxID_ANY, wxString(), wxDefaultPosition, wxSize(48, -1),
                                         readOnly ? wxTE_READONLY : wxTE_PROCESS_ENTER);
            field->SetMaxLength(3);
            if (!readOnly) {
                // Typing and paste are filtered only in the editable row, and each handler
                // receives its box index, 0 to 3.
                field->Bind(wxEVT_CHAR, [this, i](wxKeyEvent& key) { OnOctetChar(i, key); });
                field->Bind(wxEVT_TEXT_PASTE, [this, i](wxClipboardTextEvent& paste) { OnOctetPaste(i, paste); });
                AcceptOnEnter(field);
            }
            fieldsOut[static_cast<size_t>(i)] = field;
            row->Add(field, 0);
        }
        grid->Add(row, 0);
    };
    // The current row is read-only, so it gets no handlers.
    addRow("Current:", 1005, current_, true);
    addRow("New:", 1006, new_, false);
    body->Add(grid, 0, wxEXPAND | wxALL, 10);
    // BuildFrame comes after both rows so the frame wraps them, and TransferDataToWindow needs the
    // level list it creates.
    BuildFrame(body, true);
    TransferDataToWindow();
    FocusValue(new_[0]);
}

void CParamEditIPDlg::OnOctetChar(int field, wxKeyEvent& key) {
    const int code = key.GetKeyCode();
    // The dot ends an octet as it does in the written address: the next
    // field takes what follows, typed over its old number.
    if (code == '.' || code == WXK_NUMPAD_DECIMAL) {
        // In the last box the dot is swallowed and the focus stays put.
        if (field < 3) FocusValue(new_[static_cast<size_t>(field + 1)]);
        return;
    }
    // Other typed characters than digits never reach an octet.
    if (code >= WXK_SPACE && code < WXK_DELETE && (code < '0' || code > '9')) return;
    // Skipping lets the box insert the digit.
    key.Skip();
}

// The paste event is never skipped, so the box never pastes on its own; every paste goes through
// this method.
void CParamEditIPDlg::OnOctetPaste(int field, wxClipboardTextEvent&) {
    wxString pasted;
    // If the clipboard cannot be opened or holds no Unicode text, pasted stays empty and the paste
    // is dropped.
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) pasted = data.GetText();
        }
        wxTheClipboard->Close();
    }
    const std::string text = ToUtf8(pasted.Strip(wxString::both));
    if (text.empty()) return;
    // A whole address fills the four fields; the field's own limit of three
    // characters would otherwise keep a piece of it and drop the rest.
    if (text.find('.') != std::string::npos) {
        const auto address = ParseIPv4(text);
        if (!address) {
            ShowMessage(kNotAnAddressMessage, MB_OK, 0);
            return;
        }
        // ChangeValue sends no text events, so no box reacts to the filling.
        for (size_t n = 0; n < 4; ++n) new_[n]->ChangeValue(wxString::Format("%u", (*address)[n]));
        new_[3]->SetFocus();
        new_[3]->SetInsertionPointEnd();
        return;
    }
    // One number replaces the selection of its field, as typing would.
    wxTextCtrl* box = new_[static_cast<size_t>(field)];
    // With nothing selected, from equals to, and the text is inserted at the caret.
    long from = 0, to = 0;
    box->GetSelection(&from, &to);
    wxString result = box->GetValue();
    // A box holding "12" with the "2" selected (from 1, to 2) and "5" pasted gives "15".
    result.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), ToWx(text));
    if (!IsOctetText(ToUtf8(result))) {
        // Pasting "9" at the end of "25" gives "259": digits only, so the octet message is shown,
        // while pasting letters shows the address message.
        ShowMessage(text.find_first_not_of("0123456789") == std::string::npos ? kOctetMessage : kNotAnAddressMessage,
                    MB_OK, 0);
        return;
    }
    // The number without the blanks around it.
    box->ChangeValue(result);
    // The caret ends just after the pasted text.
    box->SetInsertionPoint(from + static_cast<long>(ToWx(text).length()));
}

bool CParamEditIPDlg::TransferDataToWindow() {
    LevelToWindow();
    // A stored text that is no address shows empty fields.
    auto show = [](std::array<wxTextCtrl*, 4>& boxes, const std::string& text) {
        auto address = ParseIPv4(text);
        for (int i = 0; i < 4; ++i)
            boxes[static_cast<size_t>(i)]->ChangeValue(address ? wxString::Format("%u", (*address)[static_cast<size_t>(i)])
                                                               : wxString());
    };
    show(current_, fields_.currentText);
    show(new_, fields_.currentText);
    return true;
}

bool CParamEditIPDlg::TransferDataFromWindow() {
    std::string dotted;
    for (int i = 0; i < 4; ++i) {
        wxTextCtrl* field = new_[static_cast<size_t>(i)];
        // Blanks around each octet are trimmed before the check.
        const std::string octet = ToUtf8(field->GetValue().Strip(wxString::both));
        // The message names what is wrong and the field that holds it, so
        // the user corrects that octet instead of guessing.
        if (!IsOctetText(octet)) {
            ShowMessage(kOctetMessage, MB_OK, 0);
            FocusValue(field);
            return false;
        }
        if (i) dotted += '.';
        dotted += octet;
    }
    // Parsed again after every octet has passed on its own; a failure here gives a general message
    // and moves no focus.
    auto address = ParseIPv4(dotted);
    if (!address) {
        ShowMessage("Value not valid", MB_OK, 0);
        return false;
    }
    // Stored in the form FormatIPv4 writes for the parsed address, not as typed.
    fields_.newText = FormatIPv4(*address);
    LevelFromWindow();
    return true;
}

}  // namespace ferrolyn
