/*
 * Registers the writer that the list view's edits use. A document with no transfer host gets the
 * value stored offline and reports success; otherwise the host's online write decides the result.
 */
#include "views/OnlineEditWriter.h"

#include "document/OnlineParamEdit.h"
#include "document/TransferAll.h"
#include "views/DocumentViews.h"

namespace ferrolyn {

void InstallOnlineEditWriter() {
    SetOnlineParamWriter([](ParamEditRequest& edit) {
        TransferAllHost* host = TransferHostOf(edit.doc);
        if (!host) {
            ApplyOfflineEdit(edit);
            return true;
        }
        return WriteParamOnline(*host, edit.directory, edit.param, edit.slot, edit.currentText, edit.newText,
                                edit.level);
    });
}

}  // namespace ferrolyn
