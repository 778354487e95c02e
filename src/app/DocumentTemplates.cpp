#include "app/DocumentTemplates.h"

#include "document/ui/CFerrolynDoc.h"
#include "driverdb/ui/CDriverDBDoc.h"
#include "driverdb/ui/CDriverDBView.h"
#include "equations/ui/CEquationDoc.h"
#include "equations/ui/CEquationView.h"
#include "online/ui/CEmulatorView.h"
#include "online/ui/CTotalsView.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportView.h"
#include "resources/CommandIds.h"
#include "shell/ui/CErrorLogView.h"
#include "shell/ui/CFerrolynDocTemplate.h"
#include "shell/ui/CMainFrame.h"
#include "translations/ui/CTransView.h"
#include "translations/ui/CTranslation.h"
#include "views/ui/CParamListView.h"

namespace ferrolyn {

void RegisterDocumentTemplates(CMainFrame& frame, wxDocManager& manager) {
    struct Entry {
        TemplateSlot slot;
        int resourceId;
        wxClassInfo* doc;
        wxClassInfo* view;
    };
    const Entry entries[] = {
        {TEMPLATE_TW4, IDR_TW4_CONFIG, wxCLASSINFO(CFerrolynDoc), wxCLASSINFO(CParamListView)},
        {TEMPLATE_K3X, IDR_K3X_CONFIG, wxCLASSINFO(CFerrolynDoc), wxCLASSINFO(CParamListView)},
        {TEMPLATE_EMULATOR, IDR_EMULATOR, wxCLASSINFO(CFerrolynDoc), wxCLASSINFO(CEmulatorView)},
        {TEMPLATE_ERRORLOG, IDR_ERRORLOG, wxCLASSINFO(CFerrolynDoc), wxCLASSINFO(CErrorLogView)},
        {TEMPLATE_TOTALS, IDR_TOTALS, wxCLASSINFO(CFerrolynDoc), wxCLASSINFO(CTotalsView)},
        {TEMPLATE_REPORT, IDR_REPORT, wxCLASSINFO(CReport), wxCLASSINFO(CReportView)},
        {TEMPLATE_REPORT_RPX, IDR_REPORT_RPX, wxCLASSINFO(CReport), wxCLASSINFO(CReportView)},
        {TEMPLATE_EQUATION, IDR_EQUATION, wxCLASSINFO(CEquationDoc), wxCLASSINFO(CEquationView)},
        {TEMPLATE_EQUATION_EQX, IDR_EQUATION_EQX, wxCLASSINFO(CEquationDoc), wxCLASSINFO(CEquationView)},
        {TEMPLATE_TRANSLATION, IDR_TRANSLATION, wxCLASSINFO(CTranslation), wxCLASSINFO(CTransView)},
        {TEMPLATE_TRANSLATION_LGX, IDR_TRANSLATION_LGX, wxCLASSINFO(CTranslation), wxCLASSINFO(CTransView)},
        {TEMPLATE_DRIVERDB, IDR_DRIVERDB, wxCLASSINFO(CDriverDBDoc), wxCLASSINFO(CDriverDBView)},
        {TEMPLATE_DRIVERDB_3DB, IDR_DRIVERDB_3DB, wxCLASSINFO(CDriverDBDoc), wxCLASSINFO(CDriverDBView)},
    };
    // A template registers itself with the manager when it is made, so the
    // order here is the registration order.
    for (const Entry& e : entries) frame.SetTemplate(e.slot, new CFerrolynDocTemplate(&manager, frame, e.resourceId, e.doc, e.view));
}

}  // namespace ferrolyn
