/*
 * Implements the new, load and save hooks of the equation-set document on top of CAuxDocument. The
 * set is held in set_, and the dictionary comes from the application context.
 */
#include "equations/ui/CEquationDoc.h"

#include "model/Dictionary.h"
#include "frame/AppContext.h"
#include "base/Messages.h"
#include "frame/ui/CFerrolynDocTemplate.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CEquationDoc, wxDocument);

CEquationDoc::CEquationDoc() : CAuxDocument(DocumentKind::EquationSet) {}

const Dictionary& CEquationDoc::Dict() const {
    if (AppContext* context = ContextOf(this)) return context->Data().GetDictionary();
    static const Dictionary empty;  // a document no template made knows no parameters
    return empty;
}

bool CEquationDoc::MakeNew() {
    Modify(true);
    return true;
}

bool CEquationDoc::ReadFile(const std::string& path, bool& converted) {
    EquationSet loaded;
    // Loading goes into a local set, so a failed load leaves set_ as it was and only a successful
    // load is moved in.
    const EquationLoadResult result = LoadEquationSetFile(path, Dict(), loaded);
    if (!result.ok) {
        ShowMessage(result.error);
        return false;
    }
    set_ = std::move(loaded);
    // The converted flag is passed back exactly as the loader reports it.
    converted = result.converted;
    return true;
}

bool CEquationDoc::WriteFile(const std::string& path) {
    std::string error;
    // On failure the message text comes from the saver's error string.
    if (!SaveEquationSetFile(path, set_, &error)) {
        ShowMessage(error);
        return false;
    }
    return true;
}

}  // namespace ferrolyn
