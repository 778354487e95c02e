#pragma once
// Push Selected and Pull Selected: what the tree's selection covers (the
// selected directory or subdirectory, the items below it, and the
// directories the controller keeps together with it) as a fixed list of
// steps, built before anything is sent, then run under one progress window.
#include <string>
#include <vector>

#include "frame/TreeSelection.h"
#include "views/TreeBranch.h"

namespace ferrolyn {

class CDirectory;
class CSubdirectory;
class ConfigDocument;
class IProgress;
class TransferAllHost;

// The selection as the tree's selection change stored it, with the
// selected item and the items below it.
struct SelectionContext : TreeSelection {
    TreeBranch item;
};

enum class SelectionAction {
    kPushValues,        // one subdirectory, table and column commands
    kPushProgramCodes,  // one subdirectory, previous-generation program codes
    kPushDirectory,     // every subdirectory of a directory
    kPullSubdirectory,  // one subdirectory, by the controller model
    kPullValues,        // one subdirectory, table and column commands
    kPullDirectory,
};

struct SelectionStep {
    SelectionAction action = SelectionAction::kPushDirectory;
    CDirectory* directory = nullptr;        // the directory steps
    CSubdirectory* subdirectory = nullptr;  // the subdirectory steps
    int rangeUpper = 0;                     // the bar runs from 0 to this
};

struct SelectionPlan {
    std::vector<SelectionStep> steps;
    // Directories the plan transfers, in order (a subdirectory step names its
    // directory); what tests and the status line read.
    std::vector<const CDirectory*> Directories() const;
};

constexpr const char* kPushSelectionCaption = "Transmitting Selection ...";
constexpr const char* kPullSelectionCaption = "Reading Selection...";

SelectionPlan PlanPushSelection(const ConfigDocument& doc, const SelectionContext& selection);
SelectionPlan PlanPullSelection(const ConfigDocument& doc, const SelectionContext& selection);

// Runs the plan's steps with the progress window; stops before the next
// step once the user has cancelled or the link is gone.
void RunSelectionPlan(TransferAllHost& host, const SelectionPlan& plan, IProgress& progress);

// The two commands: the link check, for a push the ConfirmWrites question,
// the plan, the progress window, and afterwards the logout and reconnect of
// a push or the modified flag and view refresh of a pull.
void PushSelection(TransferAllHost& host, const SelectionContext& selection);
void PullSelection(TransferAllHost& host, const SelectionContext& selection);

}  // namespace ferrolyn
