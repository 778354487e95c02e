/*
 * Edits a bit-mask parameter with one check box per bit. The base constructor lays out an optional
 * note above a grid of boxes and remembers each box with its bit. TransferDataToWindow and
 * TransferDataFromWindow convert between the text in fields_.newText and bits_, which is indexed
 * by bit number. Each subclass only supplies its list of boxes, the column count and the note.
 */
#include "views/ui/CBitmapParamEditDlg.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/WxText.h"

namespace ferrolyn {

namespace {

// Declared here and defined further down, because the subclass constructors below call it while
// building their box lists.
std::vector<CBitmapParamEditDlg::Box> Numbered(int firstId, const char* word, int count, int firstBit = 0);

}  // namespace

CBitmapParamEditDlg::CBitmapParamEditDlg(wxWindow* parent, const CParam& param, EditFields fields,
                                         const std::vector<Box>& boxes, int columns, const std::string& note)
    : CParamEditDlg(parent, param, std::move(fields), NoValueControls{}) {
    auto* body = new wxBoxSizer(wxVERTICAL);
    if (!note.empty()) {
        auto* text = new wxStaticText(this, wxID_STATIC, ToWx(note));
        text->Wrap(360);
        body->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    }
    auto* grid = new wxGridSizer(columns, wxSize(12, 4));
    for (const Box& b : boxes) {
        auto* box = new wxCheckBox(this, b.id, ToWx(b.label));
        // The bit is stored with its box, so reading and writing never depend on the order of the
        // boxes or on their ids.
        boxes_.emplace_back(b.bit, box);
        grid->Add(box, 0);
    }
    body->Add(grid, 0, wxALL, 10);
    BuildFrame(body, false);
    // Fills the boxes from the current value before the dialog is shown. Inside this constructor
    // the call resolves to this class's override.
    TransferDataToWindow();
    if (!boxes_.empty()) FocusValue(boxes_.front().second);
}

wxCheckBox* CBitmapParamEditDlg::BitBox(int bit) const {
    for (const auto& [b, box] : boxes_)
        if (b == bit) return box;
    return nullptr;
}

bool CBitmapParamEditDlg::TransferDataToWindow() {
    // bits_ gets the whole value, bits with no box included. That is what lets
    // TransferDataFromWindow write those bits back as they were.
    bits_ = ReadBitMask(fields_.newText);
    for (const auto& [bit, box] : boxes_) box->SetValue(bits_[static_cast<size_t>(bit)] != 0);
    LevelToWindow();
    return true;
}

bool CBitmapParamEditDlg::TransferDataFromWindow() {
    // Only bits that have a box are overwritten; every other bit keeps the value read at 150.
    for (const auto& [bit, box] : boxes_) bits_[static_cast<size_t>(bit)] = box->GetValue() ? 1 : 0;
    fields_.newText = WriteBitMask(bits_);
    LevelFromWindow();
    return true;
}

namespace {

// Makes count boxes with consecutive ids, labels and bits, each numbered from 1. Example: (1076,
// "Meter", 6) gives {1076, "Meter 1", 0} up to {1081, "Meter 6", 5}.
std::vector<CBitmapParamEditDlg::Box> Numbered(int firstId, const char* word, int count, int firstBit) {
    std::vector<CBitmapParamEditDlg::Box> boxes;
    for (int i = 0; i < count; ++i)
        boxes.push_back({firstId + i, std::string(word) + " " + std::to_string(i + 1), firstBit + i});
    return boxes;
}

}  // namespace

// Five boxes for bits 0 to 4, in a single column, with no note.
CAlarmBitmapDlg::CAlarmBitmapDlg(wxWindow* parent, const CParam& param, EditFields fields)
    : CBitmapParamEditDlg(parent, param, std::move(fields),
                          {{1215, "Allow Clearing in Run or Ready Mode", 0},
                           {1216, "Energize Alarm Relay 1", 1},
                           {1217, "Energize Alarm Relay 2", 2},
                           {1218, "Send Notification Email", 3},
                           {1219, "Allow Flow to Continue", 4}},
                          1, {}) {}

// Meters 1 to 6 use bits 0 to 5 with ids 1076 to 1081. Downstream uses bit 6 with id 1088, which
// is outside that run.
static std::vector<CBitmapParamEditDlg::Box> MeterBoxes() {
    auto boxes = Numbered(1076, "Meter", 6);
    boxes.push_back({1088, "Downstream", 6});
    return boxes;
}

CMeterBitmapDlg::CMeterBitmapDlg(wxWindow* parent, const CParam& param, EditFields fields)
    : CBitmapParamEditDlg(parent, param, std::move(fields), MeterBoxes(), 2,
                          "Check the appropriate boxes to select that meter.  Check downstream if plumbed after "
                          "header.") {}

CProductBitmapDlg::CProductBitmapDlg(wxWindow* parent, const CParam& param, EditFields fields)
    : CBitmapParamEditDlg(parent, param, std::move(fields), Numbered(1082, "Product", 6), 2, {}) {}

// 44 boxes (ids 1162 to 1205, bits 0 to 43) in 4 columns, which makes 11 rows.
CAdditiveBitmapDlg::CAdditiveBitmapDlg(wxWindow* parent, const CParam& param, EditFields fields)
    : CBitmapParamEditDlg(parent, param, std::move(fields), Numbered(1162, "Additive", 44), 4, {}) {}

}  // namespace ferrolyn
