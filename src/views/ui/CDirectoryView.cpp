/*
 * Shows the document's directory tree in the left pane of a child frame. Rebuild turns a TreeShape
 * into tree items, each carrying a NodeData with its parameter-tree node. OnUpdate calls Rebuild
 * only when the arm layout differs from shapeCache_. Selecting an item stores the resolved
 * selection in the frame and refreshes the other views. Copy, paste, Push/Pull Selected and
 * printing all act on that selection. Handlers are bound on the tree, on the view and on the
 * document; the destructor unbinds those on the tree and the document, if each still exists.
 */
#include "base/LinkState.h"
#include "views/ui/CDirectoryView.h"

#include <wx/bitmap.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/printdlg.h>
#include <wx/ribbon/bar.h>
#include <wx/settings.h>

#include <algorithm>

#include "document/ConfigDocument.h"
#include "document/DocumentCommandState.h"
#include "document/ui/CFerrolynDoc.h"
#include "platform/ui/WxText.h"
#include "base/BusyCounter.h"
#include "document/ui/DocumentLinkUi.h"
#include "resources/CommandIds.h"
#include "frame/AppContext.h"
#include "frame/ui/CChildFrame.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "frame/ui/CMainFrame.h"
#include "base/ui/ThemeArt.h"
#include "views/DocumentViews.h"
#include "views/SelectionTransfer.h"
#include "views/ui/CConfigPrintout.h"
#include "views/ui/ConfigClipboardUi.h"
#include "views/ui/ConfigDataOf.h"
#include "views/ui/SelectionTransferUi.h"

namespace ferrolyn {

// Gives wx the class info and default construction for this view.
wxIMPLEMENT_DYNAMIC_CLASS(CDirectoryView, wxView);

namespace {

// Every item refers to one node of the document's parameter tree.
class NodeData : public wxTreeItemData {
public:
    // Does not own the node. The tree deletes this data object along with its item, but never the
    // node.
    explicit NodeData(CDirBase* node) : node(node) {}
    CDirBase* node;
};

// A small folder in the colour of its kind; pure white is transparent.
wxBitmap FolderImage(const wxColour& colour) {
    // Example layout: a 7x3 tab at (1,3) in a lighter shade over a 14x9 body at (1,5), both
    // outlined in a darker shade, on a white background that the mask makes transparent.
    wxBitmap bitmap(16, 16);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(colour.ChangeLightness(60)));
        dc.SetBrush(wxBrush(colour.ChangeLightness(130)));
        dc.DrawRectangle(1, 3, 7, 3);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(1, 5, 14, 9);
    }
    bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
    return bitmap;
}

// The theme's picture of a kind of directory, or a folder in the kind's
// colour when the theme has none.
wxBitmap KindImage(const char* iconName, const wxColour& colour) {
    const wxBitmap themed = ThemeBitmap(iconName, 16);
    return themed.IsOk() ? themed : FolderImage(colour);
}

// Positions must match TreeImage: 0 to 6 are folders (kImageRoot is 0), 7 to 13 are system
// (kImageSystem is 7), then arm 14, meter 15, product 16, recipe 17, bay A 18 and bay B 19. That
// makes 20 images in all, the initial size.
wxImageList* MakeImages() {
    auto* images = new wxImageList(16, 16, true, 20);
    const wxBitmap folder = KindImage("folder", wxColour(70, 110, 190));
    const wxBitmap system = KindImage("computer", wxColour(110, 150, 90));
    for (int i = 0; i < 7; ++i) images->Add(folder);                              // root and I/O
    for (int i = 0; i < 7; ++i) images->Add(system);                              // system
    images->Add(KindImage("network-server", wxColour(220, 140, 40)));            // arm
    images->Add(KindImage("drive-harddisk", wxColour(140, 90, 170)));            // meter
    images->Add(KindImage("package-x-generic", wxColour(40, 150, 150)));         // product
    images->Add(KindImage("x-office-document", wxColour(160, 110, 70)));         // recipe
    images->Add(KindImage("user-home", wxColour(200, 60, 60)));                  // bay A
    images->Add(KindImage("network-workgroup", wxColour(150, 40, 80)));          // bay B
    return images;
}

}  // namespace

const wxDataFormat& ConfigClipboardFormat() {
    // Built on the first call and shared afterwards; CreatePane calls this so the format exists
    // before the first copy or paste.
    static const wxDataFormat format(kConfigClipboardFormatName);
    return format;
}

CDirectoryView::CDirectoryView() = default;

// Both references are weak, so each unbind runs only if the document or the tree is still alive.
CDirectoryView::~CDirectoryView() {
    if (wxDocument* doc = commandDoc_.get()) {
        doc->Unbind(wxEVT_MENU, &CDirectoryView::OnSelectionCommand, this, ID_DUMPSELECTED);
        doc->Unbind(wxEVT_MENU, &CDirectoryView::OnSelectionCommand, this, ID_READSELECTED);
        doc->Unbind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateSelectionCommand, this, ID_DUMPSELECTED);
        doc->Unbind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateSelectionCommand, this, ID_READSELECTED);
    }
    if (!tree_) return;
    tree_->Unbind(wxEVT_TREE_SEL_CHANGED, &CDirectoryView::OnSelChanged, this);
    tree_->Unbind(wxEVT_KEY_DOWN, &CDirectoryView::OnKeyDown, this);
    tree_->Unbind(wxEVT_CONTEXT_MENU, &CDirectoryView::OnContextMenu, this);
    tree_->Unbind(wxEVT_SET_FOCUS, &CDirectoryView::OnFocus, this);
    tree_->Unbind(wxEVT_MENU, &CDirectoryView::OnEditCopy, this, ID_EDIT_COPY);
    tree_->Unbind(wxEVT_MENU, &CDirectoryView::OnEditPaste, this, ID_EDIT_PASTE);
    tree_->Unbind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateEditCopy, this, ID_EDIT_COPY);
    tree_->Unbind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateEditPaste, this, ID_EDIT_PASTE);
}

ConfigDocument* CDirectoryView::Data() const { return ConfigDataOf(GetDocument()); }

bool CDirectoryView::CreatePane(wxDocument* doc, CChildFrame* frame) {
    SetDocument(doc);
    SetFrame(frame);
    frame_ = frame;
    // The hidden root makes top-level items look like roots. wxWANTS_CHARS lets Tab reach
    // OnKeyDown instead of moving focus.
    tree_ = new wxTreeCtrl(frame->Splitter(), wxID_ANY, wxDefaultPosition, wxSize(240, 60),
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_NONE |
                               wxWANTS_CHARS);
    ConfigClipboardFormat();
    // The tree owns the image list and deletes it.
    tree_->AssignImageList(MakeImages());
    tree_->AddRoot(wxString());
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, &CDirectoryView::OnSelChanged, this);
    tree_->Bind(wxEVT_KEY_DOWN, &CDirectoryView::OnKeyDown, this);
    tree_->Bind(wxEVT_CONTEXT_MENU, &CDirectoryView::OnContextMenu, this);
    tree_->Bind(wxEVT_SET_FOCUS, &CDirectoryView::OnFocus, this);
    // Commands of the context menu arrive at the tree window.
    tree_->Bind(wxEVT_MENU, &CDirectoryView::OnEditCopy, this, ID_EDIT_COPY);
    tree_->Bind(wxEVT_MENU, &CDirectoryView::OnEditPaste, this, ID_EDIT_PASTE);
    // The context menu asks the tree for its states before it opens: they
    // are the tree's, whichever pane the routed commands go to.
    tree_->Bind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateEditCopy, this, ID_EDIT_COPY);
    tree_->Bind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateEditPaste, this, ID_EDIT_PASTE);
    // Commands routed to the active view.
    Bind(wxEVT_MENU, &CDirectoryView::OnEditCopy, this, ID_EDIT_COPY);
    Bind(wxEVT_MENU, &CDirectoryView::OnEditPaste, this, ID_EDIT_PASTE);
    Bind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateEditCopy, this, ID_EDIT_COPY);
    Bind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateEditPaste, this, ID_EDIT_PASTE);
    Bind(wxEVT_MENU, &CDirectoryView::OnPrintCommand, this, ID_FILE_PRINT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Print(false); }, ID_FILE_PRINT_DIRECT);
    // The busy rule has already spoken; a configuration window can always print.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, ID_FILE_PRINT_DIRECT);
    Bind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdatePreview, this, ID_FILE_PRINT_PREVIEW);
    // Preview does nothing, and OnUpdatePreview keeps it disabled.
    Bind(wxEVT_MENU, [](wxCommandEvent&) {}, ID_FILE_PRINT_PREVIEW);
    // Push and Pull Selected belong to the document, whichever pane is
    // active; the tree answers them.
    if (doc) {
        // Kept so the destructor can unbind from this document.
        commandDoc_ = doc;
        doc->Bind(wxEVT_MENU, &CDirectoryView::OnSelectionCommand, this, ID_DUMPSELECTED);
        doc->Bind(wxEVT_MENU, &CDirectoryView::OnSelectionCommand, this, ID_READSELECTED);
        doc->Bind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateSelectionCommand, this, ID_DUMPSELECTED);
        doc->Bind(wxEVT_UPDATE_UI, &CDirectoryView::OnUpdateSelectionCommand, this, ID_READSELECTED);
    }
    return true;
}

void CDirectoryView::OnUpdate(wxView*, wxObject*) {
    ConfigDocument* data = Data();
    if (!data || !tree_) return;
    // built_ limits the connection attempt to the first update that finds a link never set up.
    if (!built_ && data->GetLinkStateValue() == kLinkNone) {
        // A link that was never set up is set up once when the window first
        // shows the document; the connection reports its own failures.
        if (ConfigSession* session = SessionOf(GetDocument())) session->Link().Connect(false, false);
    }
    // The layout is derived first so that LayoutOf reads the current one.
    data->DeriveArmLayout();
    const ArmLayout layout = LayoutOf(*data);
    // Texts and expansion stay as they are while the layout is unchanged.
    if (built_ && layout == shapeCache_) return;
    shapeCache_ = layout;
    built_ = true;
    Rebuild();
}

// Turns the cached layout into tree items, selects the initial item and passes that selection to
// the frame once, after the tree is complete.
void CDirectoryView::Rebuild() {
    ConfigDocument* data = Data();
    const TreeShape shape = BuildTreeShape(data->GetFirstDirectory(), WellKnownOf(*data), shapeCache_);
    ++rebuilds_;
    // While true, OnSelChanged ignores the events raised by DeleteAllItems and SelectItem. The
    // selection is applied once at 595 instead.
    rebuilding_ = true;
    tree_->Freeze();
    // This also deletes the hidden root, so it is added again.
    tree_->DeleteAllItems();
    const wxTreeItemId root = tree_->AddRoot(wxString());
    // ids[i] is the tree id of shape.items[i]. Children are appended in display order, each under
    // the id its parent already has.
    std::vector<wxTreeItemId> ids(shape.items.size());
    auto add = [&](auto& self, wxTreeItemId parent, int index) -> void {
        const TreeItem& item = shape.items[static_cast<size_t>(index)];
        ids[static_cast<size_t>(index)] = tree_->AppendItem(parent, ToWx(item.text), item.image,
                                                            -1, new NodeData(item.node));
        for (int child : item.children) self(self, ids[static_cast<size_t>(index)], child);
    };
    for (int top : shape.topLevel) add(add, root, top);
    wxTreeItemId selected;
    if (!shape.topLevel.empty()) {
        const wxTreeItemId first = ids[static_cast<size_t>(shape.topLevel.front())];
        tree_->EnsureVisible(first);
        tree_->Expand(first);
        // Valid here because TreeShape sets initialSelection to an item whenever topLevel is
        // non-empty.
        selected = ids[static_cast<size_t>(shape.initialSelection)];
        tree_->SelectItem(selected);
    }
    tree_->Thaw();
    rebuilding_ = false;
    // The pane is fitted after Thaw, once every item's text is in the tree.
    if (frame_) frame_->FitTreePane(WidthForItems());
    if (selected.IsOk()) {
        ApplySelection(selected);
        // The first subdirectory of the selected directory, row 0.
        if (frame_ && frame_->GetSelectedDirectory() && frame_->GetSelectedDirectory()->GetSubdirectoryCount() > 0) {
            CDirectory* directory = frame_->GetSelectedDirectory();
            frame_->SetSelection({directory, directory->GetFirstSubdirectory(), 0});
        }
    }
}

int CDirectoryView::WidthForItems() const {
    if (!tree_) return 0;
    // Every item counts, expanded or not: the tree should not need a wider
    // pane the moment the user opens a branch.
    const int indent = static_cast<int>(tree_->GetIndent());
    // 16 is the image width and 6 the gap after it.
    const int image = 16 + 6;
    int widest = 0;
    auto walk = [&](auto& self, const wxTreeItemId& parent, int depth) -> void {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree_->GetFirstChild(parent, cookie); child.IsOk();
             child = tree_->GetNextChild(parent, cookie)) {
            // The walk starts at the hidden root with depth 0, so top-level items take one indent.
            // Example: indent 20 and a 100 px text one level below the top gives 2*20 + 22 + 100 =
            // 162.
            const int width = (depth + 1) * indent + image + tree_->GetTextExtent(tree_->GetItemText(child)).x;
            widest = std::max(widest, width);
            self(self, child, depth + 1);
        }
    };
    walk(walk, tree_->GetRootItem(), 0);
    // 12 px of margin plus the vertical scrollbar width.
    return widest + 12 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, tree_);
}

CDirBase* CDirectoryView::NodeOf(const wxTreeItemId& item) const {
    if (!tree_ || !item.IsOk()) return nullptr;
    // Every item that Rebuild adds carries a NodeData; the hidden root has none, so it gives null.
    auto* data = static_cast<NodeData*>(tree_->GetItemData(item));
    return data ? data->node : nullptr;
}

void CDirectoryView::ApplySelection(const wxTreeItemId& item) {
    if (!item.IsOk() || !frame_) return;
    auto* data = static_cast<NodeData*>(tree_->GetItemData(item));
    if (!data) return;
    // A top-level item is one whose parent is the hidden root.
    const bool topLevel = tree_->GetItemParent(item) == tree_->GetRootItem();
    frame_->SetSelection(ResolveSelection(data->node, topLevel));
    // Passing this as sender leaves this view out of the refresh.
    if (GetDocument()) GetDocument()->UpdateAllViews(this);
}

void CDirectoryView::OnSelChanged(wxTreeEvent& event) {
    if (!rebuilding_) ApplySelection(event.GetItem());
}

void CDirectoryView::SelectItem(const wxTreeItemId& item) {
    if (!item.IsOk()) return;
    // Selecting the item that is already selected goes straight to ApplySelection, so the frame
    // and the other views still follow.
    if (tree_->GetSelection() == item) ApplySelection(item);
    else tree_->SelectItem(item);
}

// Searches in preorder and returns the first exact text match, or an invalid id when nothing
// matches.
wxTreeItemId CDirectoryView::FindItem(const wxString& text, wxTreeItemId below) const {
    if (!below.IsOk()) below = tree_->GetRootItem();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree_->GetFirstChild(below, cookie); child.IsOk();
         child = tree_->GetNextChild(below, cookie)) {
        if (tree_->GetItemText(child) == text) return child;
        wxTreeItemId found = FindItem(text, child);
        if (found.IsOk()) return found;
    }
    return {};
}

void CDirectoryView::OnKeyDown(wxKeyEvent& event) {
    // A plain Tab calls the frame's SetActivePane(0, 1) and stops there; every other key goes on
    // to the tree's default handling.
    if (event.GetKeyCode() == WXK_TAB && !event.HasAnyModifiers() && frame_) {
        frame_->SetActivePane(0, 1);
        return;
    }
    event.Skip();
}

void CDirectoryView::OnContextMenu(wxContextMenuEvent& event) {
    // The commands act on the current selection; a right click does not
    // move it.
    wxMenu menu;
    menu.Append(ID_EDIT_COPY, "&Copy");
    menu.Append(ID_EDIT_PASTE, "&Paste");
    // The menu is new each time, so its states come from calling the update handlers directly.
    wxUpdateUIEvent copy(ID_EDIT_COPY);
    OnUpdateEditCopy(copy);
    menu.Enable(ID_EDIT_COPY, copy.GetEnabled());
    wxUpdateUIEvent paste(ID_EDIT_PASTE);
    OnUpdateEditPaste(paste);
    menu.Enable(ID_EDIT_PASTE, paste.GetEnabled());
    wxPoint at = event.GetPosition();
    // A menu opened from the keyboard comes at wxDefaultPosition, and PopupMenu then uses its
    // default place. A mouse position is turned from screen into tree coordinates.
    at = at == wxDefaultPosition ? wxDefaultPosition : tree_->ScreenToClient(at);
    tree_->PopupMenu(&menu, at);
}

void CDirectoryView::OnFocus(wxFocusEvent& event) {
    // Makes this the active view, so routed commands reach it.
    Activate(true);
    // The tree's commands live on the Home page.
    if (CMainFrame* main = FrameOf(this)) {
        if (wxRibbonBar* ribbon = main->GetRibbonBar()) {
            // The page count is checked so a ribbon without the Home page is left alone.
            if (ribbon->GetPageCount() > RIBBON_PAGE_HOME) {
                ribbon->ShowPage(RIBBON_PAGE_HOME, true);
                ribbon->SetActivePage(static_cast<size_t>(RIBBON_PAGE_HOME));
            }
        }
    }
    // Lets the tree's own focus handling run as well.
    event.Skip();
}

void CDirectoryView::OnUpdatePreview(wxUpdateUIEvent& event) { event.Enable(false); }

// depth 0 or an invalid item gives the node alone with no children. The default 3 takes the item
// and three levels below it.
TreeBranch CDirectoryView::BranchAt(const wxTreeItemId& item, int depth) const {
    TreeBranch branch;
    branch.node = NodeOf(item);
    if (!item.IsOk() || depth <= 0) return branch;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree_->GetFirstChild(item, cookie); child.IsOk(); child = tree_->GetNextChild(item, cookie))
        branch.children.push_back(BranchAt(child, depth - 1));
    return branch;
}

wxTreeItemId CDirectoryView::SelectedItem() const { return tree_ ? tree_->GetSelection() : wxTreeItemId(); }

void CDirectoryView::OnEditCopy(wxCommandEvent&) {
    const wxTreeItemId item = SelectedItem();
    // With nothing selected, copy and paste do nothing.
    if (item.IsOk()) CopyTreeSelection(GetDocument(), BranchAt(item));
}

void CDirectoryView::OnEditPaste(wxCommandEvent&) {
    const wxTreeItemId item = SelectedItem();
    if (item.IsOk()) PasteOnTreeSelection(GetDocument(), BranchAt(item));
}

void CDirectoryView::OnUpdateEditCopy(wxUpdateUIEvent& event) {
    const wxTreeItemId item = SelectedItem();
    event.Enable(item.IsOk() && CanCopy(NodeOf(item)));
}

void CDirectoryView::OnUpdateEditPaste(wxUpdateUIEvent& event) {
    const wxTreeItemId item = SelectedItem();
    event.Enable(item.IsOk() && CanPasteOnTreeSelection(NodeOf(item)));
}

SelectionContext CDirectoryView::CaptureSelection() const {
    SelectionContext s;
    // Copies the frame's stored selection into the TreeSelection base; item then gets the selected
    // branch.
    if (frame_) static_cast<TreeSelection&>(s) = frame_->Selection();
    const wxTreeItemId item = SelectedItem();
    if (item.IsOk()) s.item = BranchAt(item);
    return s;
}

void CDirectoryView::PushSelection() { PushTreeSelection(GetDocument(), CaptureSelection()); }
void CDirectoryView::PullSelection() { PullTreeSelection(GetDocument(), CaptureSelection()); }

void CDirectoryView::OnUpdateSelectionCommand(wxUpdateUIEvent& event) {
    ConfigSession* session = SessionOf(GetDocument());
    // The selection counts only while its window is the one the user works
    // in: from the document's other windows (terminal, totals) the command
    // would act on a selection out of sight.
    const CMainFrame* main = FrameOf(GetDocument());
    // Without a main frame the selection counts whenever the frame has a directory or a
    // subdirectory selected.
    const bool selection = frame_ && (!main || main->GetActiveChild() == frame_) &&
                           (frame_->GetSelectedDirectory() || frame_->GetSelectedSubdirectory());
    // No session, or a state of nullopt, disables the command.
    event.Enable(session && CFerrolynDoc::CommandState(event.GetId(), CommandContextOf(*session, BusyFlag(), selection))
                                .value_or(false));
}

void CDirectoryView::OnSelectionCommand(wxCommandEvent& event) {
    // Only the two bound ids arrive here, so anything that is not Push Selected is Pull Selected.
    if (frame_) frame_->SetActivePane(0, 0);
    if (event.GetId() == ID_DUMPSELECTED) PushSelection();
    else PullSelection();
}

wxPrintout* CDirectoryView::OnCreatePrintout() {
    ConfigDocument* data = Data();
    if (!data || !frame_) return nullptr;
    // With no selection callback the printout always covers the whole document.
    return MakeConfigPrintout(*this, *data, nullptr, frame_->GetSelectedDirectory(), frame_->GetSelectedSubdirectory(),
                              wxFont());
}

void CDirectoryView::OnPrintCommand(wxCommandEvent&) { Print(); }

void CDirectoryView::Print(bool prompt) {
    ConfigDocument* data = Data();
    if (!data || !frame_) return;
    // The print dialog is shown over the tree window.
    PrintConfigWindow(*this, tree_, *data, frame_->GetSelectedDirectory(), frame_->GetSelectedSubdirectory(), wxFont(),
                      prompt);
}

}  // namespace ferrolyn
