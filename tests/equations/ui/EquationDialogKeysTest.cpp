// The equation line dialog under real keys: typed into the expression, and
// Enter there is OK, as in any dialog.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "BuiltTemplate.h"
#include "FrameTestApp.h"
#include "RealInput.h"
#include "equations/EquationSet.h"
#include "equations/ui/CEquationDlg.h"
#include "reports/DataItemChoice.h"
#include "shell/ui/CMainFrame.h"

using namespace ferrolyn;

// Keys are sent only once the expression has focus, so they reach it. The text is read before
// Enter because Enter ends the dialog. The last wait lets RunModalWith return the dialog's answer.
TEST(EquationDialogKeys, EnterInTheExpressionIsOK) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    const DataItemChoice items = DataItemChoice::Build(dict, kEditorMaskEquations);
    EquationSet set;
    CEquationDlg dlg(&t.Frame(), set, dict, items);
    CEquation line;
    line.index = 1;
    dlg.SetLine(line);
    std::string typed;
    const int answer = RunModalWith(dlg, [&](wxUIActionSimulator& user) {
        if (!WaitUntil([&] { return wxWindow::FindFocus() == dlg.ExpressionCtrl(); })) return;
        user.Text("1+2");
        WaitUntil([&] { return dlg.ExpressionCtrl()->GetValue() == "1+2"; });
        typed = dlg.ExpressionCtrl()->GetValue().utf8_string();
        user.Char(WXK_RETURN);
        WaitUntil([&] { return !dlg.IsModal(); });
    });
    EXPECT_EQ(typed, "1+2");
    EXPECT_EQ(answer, wxID_OK);
    // Accepting "1+2" this way shows no message box.
    EXPECT_TRUE(t.messages.Texts().empty());
}
