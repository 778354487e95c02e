#pragma once
// The window of an auxiliary document (report, equation set, translation,
// driver database): Save and Save As, which lead a converted file to a name
// of its own in the current format and keep the window's title and tab label
// with the file's name; whether the view prints; the status bar's texts
// while it is the active window. A view type keeps only its own window and
// commands.
#include <functional>
#include <optional>
#include <string>

#include "frame/ui/CBasicView.h"

class wxWindow;

namespace ferrolyn {

class CAuxDocument;

class CAuxView : public CBasicView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    CAuxDocument* AuxDocument() const;

    // Save: asks for a name when the document has no file of its own (new,
    // gone, or converted from the previous generation); else writes a
    // modified document to its file and leaves an unmodified one alone.
    void OnFileSave();
    // Save As: always asks.
    void OnFileSaveAs();
    // Tests answer the save dialog here: the chosen path, empty for Cancel.
    std::function<wxString(const wxString& proposed)> chooseSavePath;

    // The texts of the status bar while this is the active window: pane 0
    // the document type's ready text, panes 1 and 2 this view's own (nullopt:
    // the pane reads blank).
    std::optional<std::string> StatusPaneText(int pane) const override;

protected:
    // Whether the view prints (File Print and Quick Print).
    virtual bool CanPrint() const { return true; }
    // A pane's text that belongs to this view; nullopt for none.
    virtual std::optional<std::string> OwnPaneText(int /*pane*/) const { return std::nullopt; }
    // The window a save dialog belongs to.
    virtual wxWindow* DialogParent() const;

private:
    bool SaveTo(bool askName);
};

}  // namespace ferrolyn
