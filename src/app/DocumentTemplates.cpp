/*
 * Maps each document kind to its document and view classes and, for the kinds whose files the
 * controller keeps in its own format, to a function that makes their converter.
 * RegisterDocumentTemplates uses the table to create the templates in a fixed order and to fill
 * File New's list. ConverterOf exposes the converter makers, and the transfer converters look them
 * up through it.
 */
#include "app/DocumentTemplates.h"

#include <algorithm>
#include <vector>

#include "document/ui/CFerrolynDoc.h"
#include "driverdb/ui/CDriverDBDoc.h"
#include "driverdb/ui/CDriverDBView.h"
#include "equations/EquationFileConverter.h"
#include "equations/ui/CEquationDoc.h"
#include "equations/ui/CEquationView.h"
#include "model/DocumentTypes.h"
#include "online/ui/CEmulatorView.h"
#include "online/ui/CTotalsView.h"
#include "reports/ReportFileConverter.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportView.h"
#include "resources/CommandIds.h"
#include "frame/ui/CErrorLogView.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "frame/ui/CMainFrame.h"
#include "translations/ui/CTransView.h"
#include "translations/ui/CTranslation.h"
#include "views/ui/CParamListView.h"

namespace ferrolyn {

namespace {

// One instantiation per converter class, so that a plain function pointer of type ConverterMaker
// can name it; the progress factory is moved into the new converter.
template <class Converter>
std::unique_ptr<ControllerFileConverter> Make(const Dictionary& dictionary, ProgressFactory progress) {
    return std::make_unique<Converter>(dictionary, std::move(progress));
}

// The classes of each document type (model/DocumentTypes), and the
// converter of a type the controller holds in a format of its own.
struct DocumentClasses {
    DocumentKind kind;
    wxClassInfo* doc;
    wxClassInfo* view;
    ConverterMaker converter = nullptr;
};

// Only the Report and EquationSet rows name a converter. Every other row keeps the null default,
// so ConverterOf returns null for those kinds.
const DocumentClasses kClasses[] = {
    {DocumentKind::Configuration, wxCLASSINFO(CFerrolynDoc), wxCLASSINFO(CParamListView)},
    {DocumentKind::Report, wxCLASSINFO(CReport), wxCLASSINFO(CReportView), Make<ReportFileConverter>},
    {DocumentKind::EquationSet, wxCLASSINFO(CEquationDoc), wxCLASSINFO(CEquationView), Make<EquationFileConverter>},
    {DocumentKind::Translation, wxCLASSINFO(CTranslation), wxCLASSINFO(CTransView)},
    {DocumentKind::DriverDatabase, wxCLASSINFO(CDriverDBDoc), wxCLASSINFO(CDriverDBView)},
};

// This is a linear search of the table. A kind with no row falls back to the configuration's row,
// so the caller gets the configuration's classes and a null converter, never a missing entry.
const DocumentClasses& ClassesOf(DocumentKind kind) {
    for (const DocumentClasses& c : kClasses)
        if (c.kind == kind) return c;
    return kClasses[0];
}

}  // namespace

ConverterMaker ConverterOf(DocumentKind kind) { return ClassesOf(kind).converter; }

void RegisterDocumentTemplates(CMainFrame& frame, wxDocManager& manager) {
    // A template registers itself with the manager when it is made, so the
    // order here is the registration order, which the Open dialog's filters
    // follow: the configuration's two formats, the configuration's further
    // windows, then each auxiliary type's current and older format.
    auto add = [&](int resourceId, wxClassInfo* doc, wxClassInfo* view) {
        new CFerrolynDocTemplate(&manager, frame, resourceId, doc, view);
    };
    // The configuration is handled outside the loop so that its two formats and its three extra
    // windows are registered before any other type; the loop below skips it.
    const DocumentClasses& config = ClassesOf(DocumentKind::Configuration);
    const DocumentType& configType = DocumentTypeOf(DocumentKind::Configuration);
    add(configType.templateId, config.doc, config.view);
    add(configType.legacyTemplateId, config.doc, config.view);
    add(IDR_EMULATOR, config.doc, wxCLASSINFO(CEmulatorView));
    add(IDR_ERRORLOG, config.doc, wxCLASSINFO(CErrorLogView));
    add(IDR_TOTALS, config.doc, wxCLASSINFO(CTotalsView));
    std::vector<const DocumentType*> newList;
    for (const DocumentType& type : DocumentTypes()) {
        if (type.kind != DocumentKind::Configuration) {
            const DocumentClasses& classes = ClassesOf(type.kind);
            add(type.templateId, classes.doc, classes.view);
            // A legacyTemplateId of zero means the type has no older format, so no second template
            // is made.
            if (type.legacyTemplateId) add(type.legacyTemplateId, classes.doc, classes.view);
        }
        // Every type goes into File New's list, including the configuration that the loop skipped
        // for registration.
        newList.push_back(&type);
    }
    // File New follows newPosition, not the order of DocumentTypes(): a type with newPosition 0 is
    // listed first even if it comes last in DocumentTypes().
    std::sort(newList.begin(), newList.end(),
              [](const DocumentType* a, const DocumentType* b) { return a->newPosition < b->newPosition; });
    // Each New command carries the type's current templateId, never its legacy one.
    for (const DocumentType* type : newList) frame.AddNewCommand(type->newCommand, type->newLabel, type->templateId);
}

}  // namespace ferrolyn
