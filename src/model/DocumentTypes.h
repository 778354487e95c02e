#pragma once
// One description per document type: its templates (the current format and
// the previous generation's, whose files are imported and saved only under a
// new name), its New command, what its pull and push move, the name a push
// gives the file on the controller, its MIME types and the status text once
// a document is read. The document templates, File New's list, the transfer
// runner's map of pulled files and the push types are all made from this.
#include <span>
#include <string>

#include "model/TransferKind.h"

namespace ferrolyn {

enum class DocumentKind : int { Configuration, Report, EquationSet, Translation, DriverDatabase };

struct DocumentType {
    DocumentKind kind;
    int templateId;        // resource id of the current format's template
    int legacyTemplateId;  // the previous generation's; 0 for none
    int newCommand;        // the command that makes a new one
    const char* newLabel;  // its entry in File New's list
    int newPosition;       // the entry's place in that list, from 0
    // What a pull of the document yields and a push of its file sends; a
    // report goes to one of the five report slots.
    TransferKind transferKind;
    // The controller holds the file in a format of its own: a pull converts
    // it into a document and a push builds it from the saved document, both
    // through the converter the program registers for the type
    // (app/DocumentTemplates).
    bool controllerFormat;
    // The names a pulled file of such a type is staged under in the data
    // folder for its converter, by report slot (one name for a type without
    // slots); empty for the others.
    std::span<const char* const> controllerFiles;
    const char* pushName;  // the file's name on the controller; null when its kind names it
    // The push is announced to the controller on the configuration
    // document's link, so the request names that document.
    bool pushAnnounced;
    const char* mimeType;
    const char* legacyMimeType;  // null when legacyTemplateId is 0
    const char* readyText;  // status text once a document is read; null for none
    // Its entry in "File Download Selection" and the entry's place among the
    // documents there, from 0; null when the dialog does not offer it.
    const char* pullChoice;
    int pullChoicePosition;
};

std::span<const DocumentType> DocumentTypes();
const DocumentType& DocumentTypeOf(DocumentKind kind);
// The type whose pull yields `transferKind` (any report slot, or a report),
// or null.
const DocumentType* DocumentTypeOfTransfer(TransferKind transferKind);
// The type whose current format has the path's extension, without regard
// to case; null for any other file.
const DocumentType* DocumentTypeOfFile(const std::string& path);

// The current format's extension (".tw4rep") and the previous generation's
// (empty for none).
std::string SaveExtension(const DocumentType& type);
std::string LegacyExtension(const DocumentType& type);
// The save dialog's filter: the current format, then all files.
std::string SaveFilter(const DocumentType& type);
// Whether the path names a file of the previous generation, which is never
// written to.
bool IsLegacyPath(const DocumentType& type, const std::string& path);
// The name a save proposes: the path in the current format (a previous
// generation's extension replaced, one added when it has none).
std::string ProposedSaveName(const DocumentType& type, const std::string& path);
// The file a chosen save name writes: with the current format's extension
// when it has none or the previous generation's, so that the file is never
// read back as an old one.
std::string CurrentFormatPath(const DocumentType& type, const std::string& chosen);

}  // namespace ferrolyn
