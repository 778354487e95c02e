/*
 * Shows a MessageRequest as a modal wx message dialog. The icon bits of the request's type pick
 * the dialog's icon and its button bits pick a button set. The wx answer is then turned back into
 * the IDOK/IDYES family of results. An empty caption falls back to the program's name.
 */
#include "base/ui/WxMessageBackend.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/window.h>

#include "platform/ui/WxText.h"
#include "base/ui/ModalWindowGuard.h"

namespace ferrolyn {

int WxMessageBackend::Show(const MessageRequest& request) {
    long style = 0;
    int answer = IDOK;
    const unsigned buttons = request.type & MB_TYPEMASK;
    wxString caption = request.caption.empty() ? wxString("Ferrolyn") : ToWx(request.caption);
    switch (request.type & MB_ICONMASK) {
        case MB_ICONERROR: style |= wxICON_ERROR; break;
        case MB_ICONQUESTION: style |= wxICON_QUESTION; break;
        case MB_ICONWARNING: style |= wxICON_WARNING; break;
        case MB_ICONINFORMATION: style |= wxICON_INFORMATION; break;
        default: break;
    }
    // Over the window the user works in (the find window's "Text Not
    // Found" over the find window), which it stays above.
    wxWindow* parent = OpeningWindow();
    const wxString text = ToWx(request.text);
    // Retry/Cancel and Abort/Retry/Ignore have no wx style of their own, so they reuse
    // Yes/No(/Cancel) with relabelled buttons and map the answers back. Any other button set
    // becomes a single OK answered IDOK.
    switch (buttons) {
        case MB_OKCANCEL: {
            wxMessageDialog dlg(parent, text, caption, style | wxOK | wxCANCEL | ((request.type & MB_DEFBUTTON2) ? wxCANCEL_DEFAULT : 0));
            return dlg.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
        }
        case MB_YESNO:
        case MB_YESNOCANCEL: {
            long s = style | wxYES_NO | (buttons == MB_YESNOCANCEL ? wxCANCEL : 0);
            if (request.type & MB_DEFBUTTON2) s |= wxNO_DEFAULT;
            wxMessageDialog dlg(parent, text, caption, s);
            int r = dlg.ShowModal();
            // Any other result, such as closing the box, counts as Cancel.
            return r == wxID_YES ? IDYES : r == wxID_NO ? IDNO : IDCANCEL;
        }
        case MB_RETRYCANCEL: {
            wxMessageDialog dlg(parent, text, caption, style | wxYES_NO);
            dlg.SetYesNoLabels("&Retry", "Cancel");
            return dlg.ShowModal() == wxID_YES ? IDRETRY : IDCANCEL;
        }
        case MB_ABORTRETRYIGNORE: {
            wxMessageDialog dlg(parent, text, caption, style | wxYES_NO | wxCANCEL);
            dlg.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
            int r = dlg.ShowModal();
            // Here the Cancel slot carries Ignore, so closing the box answers IDIGNORE.
            return r == wxID_YES ? IDABORT : r == wxID_NO ? IDRETRY : IDIGNORE;
        }
        default: {
            wxMessageDialog dlg(parent, text, caption, style | wxOK);
            dlg.ShowModal();
            return answer;
        }
    }
}

}  // namespace ferrolyn
