/*
 * Bridges the document and the views. WellKnownOf and LayoutOf copy the document's well-known
 * directories and arm layout into plain values. ApplyParamEdit commits one confirmed edit, either
 * as an online write through the session or as an offline store into the slot, and then spreads
 * any level change.
 */
#include "views/DocumentViews.h"

#include "document/ConfigDocument.h"
#include "document/ConfigSession.h"
#include "base/LinkState.h"
#include "model/Param.h"
#include "views/ParamEdit.h"

namespace ferrolyn {

WellKnownDirectories WellKnownOf(const ConfigDocument& doc) {
    WellKnownDirectories known{};
    for (int slot = 0; slot < kWellKnownSlotCount; ++slot) known[static_cast<size_t>(slot)] = doc.GetWellKnown(slot);
    return known;
}

ArmLayout LayoutOf(const ConfigDocument& doc) {
    ArmLayout layout;
    layout.armCount = doc.GetArmCount();
    layout.bayAUsed = doc.IsBayUsed(0);
    layout.bayBUsed = doc.IsBayUsed(1);
    // A fixed 6 by 6 grid is filled, whatever armCount says.
    for (int a = 0; a < 6; ++a) {
        layout.armType[static_cast<size_t>(a)] = doc.GetArmType(a);
        layout.meterCount[static_cast<size_t>(a)] = doc.GetArmLayout(a);
        for (int m = 0; m < 6; ++m)
            layout.productCount[static_cast<size_t>(a)][static_cast<size_t>(m)] = doc.GetArmMeterLayout(a, m);
    }
    return layout;
}

void ApplyOfflineEdit(ParamEditRequest& edit) { StoreEditedValue(edit.param, edit.slot, edit.newText); }

bool ApplyParamEdit(ParamEditRequest& edit) {
    ConfigDocument& doc = edit.session.Document();
    // Read Only, Limited Access and ONLINE all count as online.
    if (doc.GetLinkStateValue() >= kLinkReadOnly) {
        // A declined online write returns here, before the level change, so the level also stays
        // as it was.
        if (!edit.session.WriteParamOnline(edit.directory, edit.param, edit.slot, edit.currentText, edit.newText,
                                           edit.level))
            return false;
    } else {
        ApplyOfflineEdit(edit);
    }
    // Runs on both paths; a level of -1 or an unchanged level changes nothing.
    ApplyLevelChange(doc.GetFirstDirectory(), edit.param, edit.level);
    return true;
}

}  // namespace ferrolyn
