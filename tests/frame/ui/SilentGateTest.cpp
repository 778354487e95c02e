// A silent run raises every kind of modal window the program can raise; the
// display must never map one, each must be answered at once as Enter or
// Escape would answer it, and its text must reach standard output. Outside
// silent mode the same windows are shown.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FrameTestApp.h"
#include "NoArmsCheckDocument.h"
#include "link/OnlineCheck.h"
#include "link/ui/TimeOut_Dlg.h"
#include "base/Messages.h"
#include "frame/ui/CAboutDlg.h"
#include "frame/ui/CMainFrame.h"
#include "base/ui/WxMessageBackend.h"

using namespace ferrolyn;

namespace {

// The titles of the windows the display mapped while `raise` ran; each is
// closed again (answered Cancel), so a window that waits makes the test
// fail rather than hang.
std::vector<std::string> MappedWhile(const std::function<void()>& raise) {
    // Watch is shared with the timeout callback through a pointer: before holds the windows
    // already seen, so each window is counted at most once, and mapped gathers their titles in the
    // order they appeared.
    struct Watch {
        std::set<GtkWidget*> before;
        std::vector<std::string> mapped;
    } watch;
    // Windows mapped before raise runs, such as the main frame, go into before and are never
    // reported.
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next)
        if (gtk_widget_get_mapped(GTK_WIDGET(l->data))) watch.before.insert(GTK_WIDGET(l->data));
    g_list_free(windows);
    // Every 30 ms while raise sits in its modal run, the callback looks for new mapped windows.
    // The lambda captures nothing so that it can be passed as a plain callback, and it reaches its
    // state through the watch pointer.
    const guint source = g_timeout_add(
        30,
        [](gpointer data) -> gboolean {
            auto* w = static_cast<Watch*>(data);
            GList* all = gtk_window_list_toplevels();
            for (GList* l = all; l; l = l->next) {
                GtkWidget* window = GTK_WIDGET(l->data);
                // A window counts only once it is mapped; one that is hidden and never mapped is
                // not reported.
                if (!gtk_widget_get_mapped(window) || w->before.count(window)) continue;
                const char* title = gtk_window_get_title(GTK_WINDOW(window));
                w->mapped.push_back(title ? title : "");
                w->before.insert(window);
                // A toolkit dialog is answered Cancel, and every framework modal is ended with
                // wxID_CANCEL, so raise returns rather than waiting forever.
                if (GTK_IS_DIALOG(window)) gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
            }
            g_list_free(all);
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
            return G_SOURCE_CONTINUE;
        },
        &watch);
    raise();
    // Removed before watch leaves scope, since the callback holds a pointer to it.
    g_source_remove(source);
    return watch.mapped;
}

// Standard output while `run` runs.
std::string StdoutOf(const std::function<void()>& run) {
    // Earlier buffered output is flushed first so that it does not land in the capture; dup keeps
    // the real descriptor 1 for restoring it later.
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    const int saved = ::dup(1);
    ::dup2(::fileno(capture), 1);
    run();
    // What run left in the stdio buffer is flushed into the file before descriptor 1 points back
    // at the terminal.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::string text;
    std::rewind(capture);
    char buffer[512];
    // Reads in 512-byte chunks from the rewound file until fread returns 0.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;) text.append(buffer, n);
    std::fclose(capture);
    return text;
}

// ConsoleMode is true only inside this scope, so each case gets a fresh silent run and the checks
// after the loop run interactive.
struct SilentMode {
    SilentMode() { ConsoleMode = true; }
    ~SilentMode() { ConsoleMode = false; }
};

// A dialog of the program's kind: a text, OK and Cancel.
struct AskingDialog : wxDialog {
    // The title and the label together make the printed line "Document Options: Station address".
    AskingDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Document Options") {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, "Station address"));
        sizer->Add(CreateButtonSizer(wxOK | wxCANCEL));
        SetSizerAndFit(sizer);
    }
};

}  // namespace

TEST(SilentGate, ASilentRunMapsNoModalWindowAndPrintsEachAnsweredAsEnterWould) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    wxWindow* frame = &t.Frame();
    struct Case {
        const char* kind;
        std::function<int()> raise;
        int answer;
        const char* printed;
    } cases[] = {
        {"the program's box", [] { return ShowMessage("Saved plant.TW4."); }, IDOK, "Saved plant.TW4.\r\n"},
        {"the program's plain box",
         [] { return WxMessageBackend().Show(MessageRequest{"Ferrolyn is offline.", {}, MB_OK, 0, true}); }, IDOK,
         "Ferrolyn is offline.\r\n"},
        {"a question whose default is No",
         [] {
             // MB_DEFBUTTON2 makes No the default in a Yes/No box, so the answer expected is IDNO;
             // with a caption, the printed line takes the form "caption: text".
             return WxMessageBackend().Show(
                 MessageRequest{"Replace it?", "Terminal Emulator", MB_YESNO | MB_DEFBUTTON2, 0, true});
         },
         IDNO, "Terminal Emulator: Replace it?\r\n"},
        {"the framework's message box",
         [frame] { return wxMessageBox("Write to the controller?", "Ferrolyn", wxYES_NO | wxICON_QUESTION, frame); },
         wxYES, "Write to the controller?\r\n"},
        {"a file chooser",
         [frame] { return wxFileDialog(frame, "Play Macro", "", "", "*", wxFD_OPEN).ShowModal(); }, wxID_CANCEL,
         "Play Macro\r\n"},
        {"a dialog to fill in", [frame] { return AskingDialog(frame).ShowModal(); }, wxID_CANCEL,
         "Document Options: Station address\r\n"},
        {"the About box", [frame] { return CAboutDlg(frame).ShowModal(); }, wxID_CANCEL, "About Ferrolyn"},
        {"the framework's log window",
         [] {
             // FlushActive makes the log target show its window now, inside MappedWhile, rather
             // than at idle time; the log gives no answer, so 0 is returned.
             wxLogError("can't open user configuration file.");
             wxLog::FlushActive();
             return 0;
         },
         0, "can't open user configuration file.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SilentMode silent;
        // It starts at -1, so a raise that never assigns a value fails the answer check.
        int answer = -1;
        std::vector<std::string> mapped;
        // The capture wraps the watch, so the text printed for each answered window is caught
        // along with it.
        const std::string out = StdoutOf([&] { mapped = MappedWhile([&] { answer = c.raise(); }); });
        EXPECT_EQ(mapped, std::vector<std::string>{});
        EXPECT_EQ(answer, c.answer);
        // A substring check, since other output may surround the printed line; the About box's
        // text is matched without a line ending.
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    }

    // The online check does its work unseen and says only what it found.
    {
        SilentMode silent;
        test::NoArmsCheckDocument doc;
        doc.show = [](const std::string& text) { WxMessageBackend().Show(MessageRequest{text, {}, MB_OK, 2, true}); };
        bool passed = false;
        std::vector<std::string> mapped;
        const std::string out = StdoutOf([&] {
            mapped = MappedWhile([&] { passed = RunOnlineCheck(true, doc, true, ShowOnlineCheckBox); });
        });
        EXPECT_EQ(mapped, std::vector<std::string>{});
        EXPECT_TRUE(passed);
        // The check must finish without printing anything at all, neither its message nor an
        // answered box.
        EXPECT_EQ(out, "");
    }

    // Interactive runs keep their windows.
    EXPECT_EQ(MappedWhile([&] { AskingDialog(frame).ShowModal(); }), std::vector<std::string>{"Document Options"});
    EXPECT_EQ(MappedWhile([frame] { wxMessageBox("Write?", "Ferrolyn", wxYES_NO, frame); }).size(), 1u);
}
