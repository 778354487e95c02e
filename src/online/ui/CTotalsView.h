#pragma once
// The totalizer window: a further window of a configuration document that
// reads the controller's non-resettable totals into three lists (by product
// and arm, additives, recipes) and prints them. TotalsReader does the
// reading; the window shows and prints its tables.
#include <wx/docview.h>

#include <memory>
#include <string>

#include "online/TotalsReader.h"

class wxButton;
class wxListCtrl;
class wxStaticText;

namespace ferrolyn {

class CFerrolynDoc;
class CTotalsFrame;

class CTotalsView : public wxView {
public:
    // The command the window posts itself to start reading.
    static constexpr int kReadCommand = 410;
    static constexpr int kProductsId = 406;
    static constexpr int kAdditivesId = 407;
    static constexpr int kRecipesId = 405;
    static constexpr int kStatusId = 409;
    static constexpr int kPrintId = 1026;

    CTotalsView();
    ~CTotalsView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    // Titles the window, sets up the lists' columns and posts the reading.
    void OnInitialUpdate();
    void OnUpdate(wxView* sender, wxObject* hint) override;
    // A further window of the document: closing it leaves the document open.
    bool OnClose(bool) override { return true; }
    wxPrintout* OnCreatePrintout() override;

    // Reads the totals into the lists (command 410).
    void ReadTotals();
    // Prints the three lists; refused (false) while the program is busy.
    // prompt: through the print dialog.
    bool PrintTotals(bool prompt);

    CFerrolynDoc* Document() const;
    CTotalsFrame* Frame() const { return frame_; }
    wxListCtrl* ProductsList() const { return products_; }
    wxListCtrl* AdditivesList() const { return additives_; }
    wxListCtrl* RecipesList() const { return recipes_; }
    wxButton* PrintButton() const { return print_; }
    wxButton* CloseButton() const { return close_; }
    std::string StatusText() const;
    const TotalsReader* Reader() const { return reader_.get(); }

private:
    class Host;

    void SetStatus(const std::string& text);
    void ShowTables();

    CTotalsFrame* frame_ = nullptr;
    wxListCtrl* products_ = nullptr;
    wxListCtrl* additives_ = nullptr;
    wxListCtrl* recipes_ = nullptr;
    wxStaticText* status_ = nullptr;
    wxButton* print_ = nullptr;
    wxButton* close_ = nullptr;
    std::unique_ptr<Host> host_;
    std::unique_ptr<TotalsReader> reader_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool initialised_ = false;
    bool reading_ = false;

    wxDECLARE_DYNAMIC_CLASS(CTotalsView);
};

}  // namespace ferrolyn
