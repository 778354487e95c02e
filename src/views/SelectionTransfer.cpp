/*
 * Turns the tree's selection into a fixed SelectionPlan and then runs its steps. Planner::Build
 * queues the selected subdirectory or directory first, then the items below it, then the
 * directories the controller handles together with it. The push flag and the controller model
 * choose each step's action. PushSelection and PullSelection build the plan before any dialog and
 * check the link. They then run the steps between BeginRun and EndRun under one progress window.
 * After the run, a push logs out and reconnects, and a pull marks the document modified and
 * refreshes the views.
 */
#include "views/SelectionTransfer.h"

#include "document/ConfigDocument.h"
#include "document/DirectoryTransfer.h"
#include "document/TransferAll.h"
#include "model/Param.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {

namespace {

// Recipe-injector subdirectories per recipe row, also the stride used to find a row's first
// injector.
constexpr int kRecipeInjectors = 44;

// False for a null directory and for one whose id is 999, whatever its table.
bool IsTable(const CDirectory* d, const char* table) { return d && d->GetId() != 999 && d->TableName() == table; }

// Checked downcast by kind; null for a null node or a node of the other kind.
CDirectory* AsDirectory(CDirBase* node) {
    return node && node->GetKind() == CDirBase::kDirectory ? static_cast<CDirectory*>(node) : nullptr;
}
CSubdirectory* AsSubdirectory(CDirBase* node) {
    return node && node->GetKind() == CDirBase::kSubdirectory ? static_cast<CSubdirectory*>(node) : nullptr;
}

class Planner {
public:
    // The controller model is read once, so every step of one plan uses the same model.
    Planner(const ConfigDocument& doc, const SelectionContext& sel, bool push)
        : doc_(doc), sel_(sel), push_(push), model_(doc.GetControllerModel()) {}

    SelectionPlan Build();

private:
    void Directory(CDirectory* d) {
        // A whole-directory step's bar runs over every value, e.g. 12 parameters × 4 rows gives
        // 48.
        if (d)
            plan_.steps.push_back({push_ ? SelectionAction::kPushDirectory : SelectionAction::kPullDirectory, d,
                                   nullptr, d->ParamCount() * d->GetMaxRows()});
    }
    void Subdirectory(SelectionAction action, CSubdirectory* s, int rangeUpper) {
        if (s) plan_.steps.push_back({action, s->Parent(), s, rangeUpper});
    }
    // The selection's own subdirectory or a recipe row's injectors, by the
    // controller model.
    void SelectedSubdirectory(CSubdirectory* s, int rangeUpper) {
        // A pull always reads the subdirectory the same way; a push picks its action by model and
        // queues nothing for any other model.
        if (!push_) {
            Subdirectory(SelectionAction::kPullSubdirectory, s, rangeUpper);
        } else if (model_ == kControllerModelCurrent) {
            Subdirectory(SelectionAction::kPushValues, s, rangeUpper);
        } else if (model_ == kControllerModelPrevious) {
            Subdirectory(SelectionAction::kPushProgramCodes, s, rangeUpper);
        }
    }
    void Children();
    void Related();

    const ConfigDocument& doc_;
    const SelectionContext& sel_;
    const bool push_;
    const int model_;
    SelectionPlan plan_;
};

void Planner::Children() {
    CSubdirectory* sub = sel_.subdirectory;
    // Densitometer children are queued only when the selected subdirectory's name contains
    // "Density"; otherwise subdirectory children are skipped.
    const bool density = sub && sub->Name().find("Density") != std::string::npos;
    for (const TreeBranch& child : sel_.item.children) {
        if (CSubdirectory* s = AsSubdirectory(child.node)) {
            // Only the densitometers that hang under a density subdirectory.
            if (density)
                Subdirectory(push_ ? SelectionAction::kPushValues : SelectionAction::kPullValues, s,
                             s->GetParamCount());
            continue;
        }
        CDirectory* e = AsDirectory(child.node);
        if (!e) continue;
        Directory(e);
        // Meter and product directories also bring the directories one level below them in the
        // branch.
        if (IsTable(e, "meter_config") || IsTable(e, "product_config"))
            for (const TreeBranch& g : child.children)
                if (CDirectory* f = AsDirectory(g.node)) Directory(f);
    }
}

void Planner::Related() {
    CDirectory* dir = sel_.directory;
    CSubdirectory* sub = sel_.subdirectory;
    // The controller checks the system screens from the fifth (a push) or
    // sixth (a pull) on together with these tables.
    const bool system = IsTable(dir, "system_config") && (!sub || sub->GetIndex() >= (push_ ? 5 : 6));
    if (system || (dir && (dir == doc_.GetAlarmDirectory() || dir == doc_.GetUserAlarmDirectory())))
        Directory(doc_.GetUserAlarmDirectory());
    if (system || (dir && (dir == doc_.GetCommDirectory() || dir == doc_.GetSerialPortDirectory())))
        Directory(doc_.GetSerialPortDirectory());
    if (system || (dir && (dir == doc_.GetInjSysDirectory() || dir == doc_.GetInjFcDirectory() ||
                           dir == doc_.GetInjectorDirectory()))) {
        // When the selection is the injector or the injector-flow-control directory, only the
        // selected one is queued here; otherwise both are.
        if (dir != doc_.GetInjFcDirectory()) Directory(doc_.GetInjectorDirectory());
        if (dir != doc_.GetInjectorDirectory()) Directory(doc_.GetInjFcDirectory());
    }
    CDirectory* injectors = doc_.GetRecipeInjDirectory();
    if (dir && dir == doc_.GetRecipeDirectory() && injectors) {
        if (sub) {
            // The row's 44 injectors: the bar's short range makes the loop
            // walk all of them from the row's first.
            SelectedSubdirectory(injectors->GetSubdirectory(kRecipeInjectors * sel_.row),
                                 10 * injectors->ParamCount());
        } else {
            Directory(injectors);
        }
    }
}

SelectionPlan Planner::Build() {
    CDirectory* dir = sel_.directory;
    CSubdirectory* sub = sel_.subdirectory;
    bool children = true;
    // A selected subdirectory's bar runs over its parameters only.
    if (sub) {
        SelectedSubdirectory(sub, sub->GetParamCount());
    } else if (dir) {
        Directory(dir);
        // The loop stops at the first directory that is neither meter nor product, so only the run
        // directly after the arm is read.
        if (!push_ && IsTable(dir, "arm_config")) {
            // An arm is read with all six meters and products that follow it
            // in the list, shown in the tree or not.
            for (CDirectory* d = dir->GetNext(); d && (IsTable(d, "meter_config") || IsTable(d, "product_config"));
                 d = d->GetNext())
                Directory(d);
            children = false;
        }
    }
    // Children are walked in every case except the arm pull, whose meters and products are already
    // queued.
    if (children) Children();
    Related();
    // Related directories always come after the selection and its children.
    return std::move(plan_);
}

int RunStep(TransferAllHost& host, const SelectionStep& step, IProgress& progress) {
    // Each step restarts the bar at 0 with its own range.
    progress.SetRange(0, step.rangeUpper);
    progress.SetStep(1);
    progress.SetPos(0);
    switch (step.action) {
    case SelectionAction::kPushValues: return DownloadDataValues(host, *step.subdirectory, &progress);
    case SelectionAction::kPushProgramCodes: return DownloadProgramCodes(host, *step.subdirectory, &progress);
    case SelectionAction::kPushDirectory: return PushDirectory(host, *step.directory, &progress);
    case SelectionAction::kPullSubdirectory: return PullSubdirectory(host, *step.subdirectory, &progress);
    case SelectionAction::kPullValues: return UploadDataValues(host, *step.subdirectory, &progress);
    case SelectionAction::kPullDirectory: return PullDirectory(host, *step.directory, &progress);
    }
    // Reached only for an action outside the listed cases.
    return 0;
}

}  // namespace

std::vector<const CDirectory*> SelectionPlan::Directories() const {
    std::vector<const CDirectory*> out;
    // A subdirectory step contributes its parent; a directory queued twice appears twice.
    for (const SelectionStep& s : steps) out.push_back(s.directory);
    return out;
}

SelectionPlan PlanPushSelection(const ConfigDocument& doc, const SelectionContext& selection) {
    return Planner(doc, selection, true).Build();
}

SelectionPlan PlanPullSelection(const ConfigDocument& doc, const SelectionContext& selection) {
    return Planner(doc, selection, false).Build();
}

void RunSelectionPlan(TransferAllHost& host, const SelectionPlan& plan, IProgress& progress) {
    for (const SelectionStep& step : plan.steps) {
        // A routine sends its first value before it looks at Cancel, so a
        // cancelled transfer must not start the next one.
        if (progress.IsCancelled() || !host.LinkUp()) return;
        RunStep(host, step, progress);
    }
}

void PushSelection(TransferAllHost& host, const SelectionContext& selection) {
    // Fixed now: the questions below let events run, and a click in the tree
    // must not change what is sent.
    const SelectionPlan plan = PlanPushSelection(host.Document(), selection);
    // These checks come after planning and before any progress window; failing either sends
    // nothing.
    if (!host.EnsureOnline(false)) return;
    if (!WriteConfirmed(host)) return;
    std::unique_ptr<IProgress> progress = host.CreateProgress(kPushSelectionCaption);
    progress->SetText("Initiating download...");
    // BeginRun and EndRun bracket the run even when it stops early, since RunSelectionPlan returns
    // normally on cancel or link loss.
    host.BeginRun();
    RunSelectionPlan(host, plan, *progress);
    host.EndRun();
    // Cancelled or not, the controller leaves Program mode and checks what it
    // got.
    progress->SetRange(100, 100);
    progress->SetText("Tarnwick is checking your entries...");
    // A nonzero logout result counts as verified; the completion text is shown only if no replies
    // were left unconfirmed as well.
    const bool verified = host.Logout() != 0;
    if (verified && !host.RepliesUnconfirmed()) progress->SetText(kPushCompleteText);
    // The progress window is closed before reconnecting and before either message box.
    progress.reset();
    host.Connect(false, false);
    if (!verified) ReportNotVerified();
    if (host.RepliesUnconfirmed()) ShowMessage(kUnaskedPushText);
}

void PullSelection(TransferAllHost& host, const SelectionContext& selection) {
    const SelectionPlan plan = PlanPullSelection(host.Document(), selection);
    if (!host.EnsureOnline(false)) return;
    std::unique_ptr<IProgress> progress = host.CreateProgress(kPullSelectionCaption);
    progress->SetText("Initiating read...");
    host.BeginRun();
    RunSelectionPlan(host, plan, *progress);
    host.EndRun();
    // The document is marked modified and the views are refreshed even when the read was cancelled
    // or the link dropped.
    host.Document().Modify(true);
    host.UpdateAllViews();
    if (host.RepliesUnconfirmed()) ShowMessage(kUnaskedPullText);
}

}  // namespace ferrolyn
