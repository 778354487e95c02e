#pragma once
// Edit dialogs of bit-mask parameters: one check box per bit. The whole value
// is read into 44 bits and written back whole, so bits without a box keep
// what they had.
#include <string>
#include <vector>

#include "views/ui/CParamEditDlg.h"

class wxCheckBox;

namespace ferrolyn {

class CBitmapParamEditDlg : public CParamEditDlg {
public:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    struct Box {
        int id;
        std::string label;
        int bit;
    };

    // The box of a bit, or null.
    wxCheckBox* BitBox(int bit) const;
    const BitArray& Bits() const { return bits_; }

protected:
    // columns: boxes per row; note: a text above the boxes, or empty.
    CBitmapParamEditDlg(wxWindow* parent, const CParam& param, EditFields fields, const std::vector<Box>& boxes,
                        int columns, const std::string& note);

private:
    BitArray bits_{};
    std::vector<std::pair<int, wxCheckBox*>> boxes_;
};

class CAlarmBitmapDlg : public CBitmapParamEditDlg {
public:
    CAlarmBitmapDlg(wxWindow* parent, const CParam& param, EditFields fields);
};

class CMeterBitmapDlg : public CBitmapParamEditDlg {
public:
    CMeterBitmapDlg(wxWindow* parent, const CParam& param, EditFields fields);
};

class CProductBitmapDlg : public CBitmapParamEditDlg {
public:
    CProductBitmapDlg(wxWindow* parent, const CParam& param, EditFields fields);
};

class CAdditiveBitmapDlg : public CBitmapParamEditDlg {
public:
    CAdditiveBitmapDlg(wxWindow* parent, const CParam& param, EditFields fields);
};

}  // namespace ferrolyn
