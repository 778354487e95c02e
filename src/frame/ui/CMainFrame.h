#pragma once
// The main window: tabbed document windows under a ribbon, the status bar,
// the looks, the document templates, the busy state and the error log. What
// the program shares beyond the window (options, default database,
// dictionaries) is the application context it is given.
#include <wx/defs.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/weakref.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/WxText.h"
#include "frame/AppContext.h"
#include "base/ConfigChooser.h"
#include "base/ErrorLog.h"
#include "base/GeneralOptions.h"
#include "base/Help.h"
#include "frame/ui/MainRibbon.h"

class wxRibbonBar;
class wxRibbonButtonBarEvent;
class wxDropFilesEvent;

namespace ferrolyn {

class CParam;
class CConfigDocBase;
class CErrorLogView;
class CommandMenu;

using CMainFrameBase = wxDocParentFrameAny<wxAuiMDIParentFrame>;

class CMainFrame : public CMainFrameBase, public ErrorLogSink {
public:
    // Creates the object without its window and reads the stored look.
    explicit CMainFrame(AppContext& context);
    ~CMainFrame() override;

    // The main frame of this process, or null.
    static CMainFrame* Get();

    AppContext& Context() const { return context_; }
    GeneralOptions& Options() { return context_.Options(); }
    // The options dialog's OK: stores, writes "General" and refreshes the
    // configuration views when the security-level column changed.
    void ApplyGeneralOptions(const GeneralOptions& o);

    // The document template of a resource id (resources/CommandIds.h), or
    // null. The program (src/app), which names the document classes the
    // main frame cannot, makes the templates.
    wxDocTemplate* GetTemplate(int resourceId) const;
    // An entry of File New's list: the command, its label and the template
    // its new document comes from. The framework's File New (ID_FILE_NEW)
    // runs itself; every other command gets its handler here.
    void AddNewCommand(int id, const std::string& label, int templateId);
    // The menu a ribbon button with a list opens (File New's list, the
    // looks, the recent files), each item in the state its rule gives it.
    std::unique_ptr<CommandMenu> MakeButtonMenu(int buttonId);

    // Creates the window: ribbon, tabbed client, status bar, accelerators.
    bool LoadFrame(wxDocManager* manager);

    // Index 0 the information text ("Ferrolyn Ready" when empty), 1 the link
    // state pane, 2 the link pane. Only the named pane changes.
    void SetStatusText(const wxString& text, int number = 0) override;
    void SetStatusText(const std::string& text, int number) { SetStatusText(ToWx(text), number); }
    wxString GetPaneText(int number) const;

    // "Busy now": a progress window exists.
    bool BusyFlag() const;

    // Updates every view of the open configuration documents.
    void RefreshAllViews();

    // The link of every open configuration document, in the order of the
    // configuration-file template; documents receives the documents.
    std::vector<ConfigDocumentLink> ConfigDocumentLinks(std::vector<CConfigDocBase*>* documents = nullptr) const;
    // The configuration document a command acts on, or null.
    CConfigDocBase* SelectConfigDocument(bool lastOnly, bool connectionText);
    // Tests answer the chooser here instead of the modal list.
    std::function<int(const std::vector<std::string>&)> chooserOverride;

    // The error log (see base/ErrorLog.h).
    void LogError(const std::string& text, DocumentKey document) { ferrolyn::LogError(text, document); }
    void ClearErrorLog() { ferrolyn::ClearErrorLog(); }
    bool AppendErrorLine(DocumentKey document, const std::string& line) override;
    void ClearErrorLines() override;
    CErrorLogView* GetErrorLogView() const { return errorLogView_.get(); }
    void SetErrorLogView(CErrorLogView* view);

    // Looks.
    int CurrentLook() const { return look_; }
    void SwitchLook(int id, bool store);

    wxRibbonBar* GetRibbonBar() const { return ribbon_.Bar(); }
    // Sends a command as the ribbon does: through the routing of a menu
    // command (active view, its document, the document manager, this frame).
    // False when the command's update handler greys it.
    bool DispatchCommand(int id);
    // Whether the command's update path enables it now: its rule, or the
    // active view or document that decides it.
    bool IsCommandEnabled(int id);
    // A command that is greyed does not run, however it arrived (ribbon,
    // accelerator, menu).
    bool ProcessEvent(wxEvent& event) override;

    // The help page of the parameter selected in the active configuration
    // window's list (F1). Tests replace the page launcher.
    HelpOpener& Help() { return help_; }
    // Outside a configuration window it says that help describes parameters.
    void ShowParameterHelp();
    static constexpr const char* kHelpOutsideConfiguration =
        "Help is available for configuration parameters: select a parameter in a configuration window and "
        "press F1.";
    // "table-column" of a parameter, or empty when the dictionary has no name.
    std::string HelpTopicOf(const CParam* param) const;

    // Called on every change of the busy state.
    void OnBusyChanged(bool busy);

    // The configuration document of the active document window, or null.
    CConfigDocBase* ActiveConfigDocument() const;
    wxDocument* ActiveDocument() const;

private:
    struct NewCommand {
        int id;
        std::string label;
        int templateId;
    };
    void BuildStatusBar();
    // Panes 1 and 2 as wide as their texts, never narrower than their
    // width templates.
    void FitStatusPanes();
    // The smallest window keeps the fixed panes (this wide together) and
    // some of the first one beside them, and the whole ribbon.
    void KeepPanesInside(int fixedPanes);
    void UpdateLinkPanes();
    // The status texts of the window that has just become the active one.
    void ShowActiveWindowPanes();
    // The document window that has just come to the front takes the keys.
    void GiveKeyboardTo(wxAuiMDIChildFrame* child);
    void OnRibbonClicked(wxRibbonButtonBarEvent& event);
    void OnRibbonDropdown(wxRibbonButtonBarEvent& event);
    // Work asked for from a collapsed panel's popup (source within it) runs
    // later, once the popup has gone; false when source is not in one.
    bool RunAfterPopup(std::function<void()> work, wxWindow* source);
    void OnNewAuxiliary(wxCommandEvent& event);
    void OnGeneralOptions(wxCommandEvent& event);
    void OnUpgradeFirmware(wxCommandEvent& event);
    void OnLook(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    // A collapsed ribbon panel's popup, once open, watched for Escape and
    // the window's shortcuts.
    void WatchExpandedPanel();
    void OnCloseRequest(wxCloseEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnDocumentsRefresh(wxDocument* doc);

    AppContext& context_;
    HelpOpener help_;
    std::vector<NewCommand> newCommands_;
    wxWeakRef<wxWindow> activePanesWindow_;
    // The panes show texts that belong to the active window's view.
    bool panesOwned_ = false;
    // The command event whose state DispatchCommand has just checked.
    const wxEvent* checkedCommand_ = nullptr;
    // Forgets the view by itself when the view goes, however it goes (its
    // window closed, or the frame's children torn down after the frame).
    wxWeakRef<CErrorLogView> errorLogView_;
    int look_ = 210;
    MainRibbon ribbon_;
    // While a collapsed panel's popup is open, and the main window's focused
    // control before it opened.
    bool popupOpen_ = false;
    wxWeakRef<wxWindow> beforePopup_;
    std::array<int, 3> paneMinimum_{};
    int fixedPanes_ = 0;
    wxString title_;
};

}  // namespace ferrolyn
