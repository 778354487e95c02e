/*
 * Checks the program's table of document types against each place it is used: the save extension,
 * legacy extension and save filter of each kind, finding a type from a file path or a transfer
 * kind, and renaming a legacy path to the current extension on save. The lookups return pointers
 * into the same table that DocumentTypeOf and DocumentTypes expose, so the tests compare
 * addresses. It also parses document template strings. It reads the installed MIME and menu files
 * to see that each type and legacy type is declared there, and it checks the chooser filter and
 * extension of each transfer kind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/DocumentTypes.h"
#include "resources/CommandIds.h"
#include "resources/DocumentString.h"

namespace ferrolyn {
namespace {

// Each kind's save filter lists its extension in both letter cases, then an all-files entry; the
// file lookup returns the same entry by address.
TEST(DocumentTypes, EachTypeNamesItsTemplatesAndFormats) {
    struct Case {
        DocumentKind kind;
        const char* extension;
        const char* legacy;
        const char* filter;
    } cases[] = {
        {DocumentKind::Configuration, ".TW4", ".K3X", "FerrolynIV Files (*.TW4)|*.TW4;*.tw4|All Files (*.*)|*"},
        {DocumentKind::Report, ".tw4rep", ".RPX", "Report File (*.tw4rep)|*.tw4rep;*.TW4REP|All Files (*.*)|*"},
        {DocumentKind::EquationSet, ".tw4equ", ".EQX", "Equation File (*.tw4equ)|*.tw4equ;*.TW4EQU|All Files (*.*)|*"},
        {DocumentKind::Translation, ".tw4lang", ".LGX", "Translation File (*.tw4lang)|*.tw4lang;*.TW4LANG|All Files (*.*)|*"},
        {DocumentKind::DriverDatabase, ".tw4ddb", ".3DB", "DriverDB File (*.tw4ddb)|*.tw4ddb;*.TW4DDB|All Files (*.*)|*"},
    };
    for (const Case& c : cases) {
        const DocumentType& type = DocumentTypeOf(c.kind);
        EXPECT_EQ(type.kind, c.kind);
        EXPECT_EQ(SaveExtension(type), c.extension);
        EXPECT_EQ(LegacyExtension(type), c.legacy);
        EXPECT_EQ(SaveFilter(type), c.filter);
        EXPECT_EQ(DocumentTypeOfFile(std::string("/a/x") + c.extension), &type) << c.extension;
    }
    // Every type has its New command and a place of its own in File New's
    // list; those the download dialog offers have a place of their own there.
    std::vector<int> positions, choices;
    // Positions are collected over all types; only types with pullChoice set take a place in the
    // download dialog.
    for (const DocumentType& type : DocumentTypes()) {
        EXPECT_NE(type.newCommand, 0);
        positions.push_back(type.newPosition);
        if (type.pullChoice) choices.push_back(type.pullChoicePosition);
    }
    // Once sorted, the positions must read 0, 1, 2 and so on: {0, 2, 1} passes, but a duplicate
    // such as {0, 0, 2} or a gap such as {0, 2} fails at the second place.
    for (std::vector<int>* places : {&positions, &choices}) {
        std::sort(places->begin(), places->end());
        for (size_t i = 0; i < places->size(); ++i) EXPECT_EQ((*places)[i], int(i));
    }
    // A converted type names the files its converter reads.
    for (const DocumentType& type : DocumentTypes())
        EXPECT_EQ(type.controllerFormat, !type.controllerFiles.empty()) << type.newLabel;
}

TEST(DocumentTypes, PullsAndPushesFindTheirType) {
    for (TransferKind slot : kReportSlotKinds)
        EXPECT_EQ(DocumentTypeOfTransfer(slot), &DocumentTypeOf(DocumentKind::Report));
    EXPECT_EQ(DocumentTypeOfTransfer(TransferKind::Report), &DocumentTypeOf(DocumentKind::Report));
    EXPECT_EQ(DocumentTypeOfTransfer(TransferKind::Translation), &DocumentTypeOf(DocumentKind::Translation));
    // EventLog and Configuration transfers map to no document type and give null.
    EXPECT_EQ(DocumentTypeOfTransfer(TransferKind::EventLog), nullptr);
    EXPECT_EQ(DocumentTypeOfTransfer(TransferKind::Configuration), nullptr);
    // The push of a file goes by its extension, in any letter case; an older
    // file is not pushed as one of the current format.
    EXPECT_EQ(DocumentTypeOfFile("/a/site.TW4DDB"), &DocumentTypeOf(DocumentKind::DriverDatabase));
    EXPECT_EQ(DocumentTypeOfFile("/a/site.tw4"), &DocumentTypeOf(DocumentKind::Configuration));
    // Only the current extension is matched, so a legacy .3DB file, a name without a dot and a
    // name that is only the extension are all refused.
    EXPECT_EQ(DocumentTypeOfFile("/a/site.3DB"), nullptr);
    EXPECT_EQ(DocumentTypeOfFile("/a/tw4rep"), nullptr);
    EXPECT_EQ(DocumentTypeOfFile("/a/.tw4rep"), nullptr);
}

// IsLegacyPath looks only at the extension of the last name, in any case. The proposed name
// replaces a legacy extension, appends the current one to a name with none and keeps any other:
// "/a.3db/Site.tw4ddb" is not legacy, and "/a/.lgx" counts as having no extension.
TEST(DocumentTypes, ASaveNeverWritesAFileOfThePreviousGenerationsName) {
    const DocumentType& ddb = DocumentTypeOf(DocumentKind::DriverDatabase);
    const DocumentType& lang = DocumentTypeOf(DocumentKind::Translation);
    struct Case {
        const DocumentType& type;
        const char* path;
        bool legacy;
        const char* proposed;  // and what a chosen name of that text writes
    } cases[] = {
        {ddb, "/a/Site.3DB", true, "/a/Site.tw4ddb"},
        {ddb, "/a/Site.3db", true, "/a/Site.tw4ddb"},
        {ddb, "/a/Site", false, "/a/Site.tw4ddb"},
        {ddb, "/a/Site.tw4ddb", false, "/a/Site.tw4ddb"},
        {ddb, "/a.3db/Site.tw4ddb", false, "/a.3db/Site.tw4ddb"},
        {ddb, "/a/Site.txt", false, "/a/Site.txt"},
        {lang, "/a/x.Lgx", true, "/a/x.tw4lang"},
        {lang, "/a/.lgx", false, "/a/.lgx.tw4lang"},
        {DocumentTypeOf(DocumentKind::EquationSet), "/d/OLD.Eqx", true, "/d/OLD.tw4equ"},
        {DocumentTypeOf(DocumentKind::Report), "/d/OLD.rpx", true, "/d/OLD.tw4rep"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLegacyPath(c.type, c.path), c.legacy) << c.path;
        EXPECT_EQ(ProposedSaveName(c.type, c.path), c.proposed) << c.path;
        // CurrentFormatPath must agree with ProposedSaveName in every case, so a name the user
        // chooses is written just as it was proposed.
        EXPECT_EQ(CurrentFormatPath(c.type, c.path), c.proposed) << c.path;
    }
}

// A template string is split at newlines, and its fifth field holds the extensions separated by
// semicolons.
TEST(DocumentString, FieldsAndExtensionsOfATemplate) {
    const DocumentString k3x = DocumentStringOf(IDR_K3X_CONFIG);
    EXPECT_EQ(k3x.documentName, "K3XConfigFile");
    EXPECT_EQ(k3x.filterName, "FerrolynIII Config File (*.K3X)");
    // From "\nA\n\nA (*.a)\n.a;.A;b\nid\nname" the fifth field ".a;.A;b" yields .a, drops .A as a
    // repeat and gives b a leading dot.
    EXPECT_EQ(k3x.extensions, (std::vector<std::string>{".K3X", ".TW4"}));
    // Repeated extensions count once, without regard to case.
    EXPECT_EQ(ParseDocumentString("\nA\n\nA (*.a)\n.a;.A;b\nid\nname").extensions,
              (std::vector<std::string>{".a", ".b"}));
    // A template id without a document string gives empty fields rather than failing.
    const DocumentString none = DocumentStringOf(IDR_ERRORLOG);
    EXPECT_TRUE(none.documentName.empty());
    EXPECT_TRUE(none.extensions.empty());
}

}  // namespace
}  // namespace ferrolyn

namespace ferrolyn {
namespace {

// A file that cannot be opened yields an empty string, which the callers' assertions catch.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The file manager opens every type's files with the program: the installed
// MIME types and the menu entry name each description's types and globs.
TEST(DocumentTypes, TheDesktopFilesDeclareEveryType) {
    // The MIME description is read from the source tree and the menu entry from the build folder.
    const std::string mime = ReadText(std::string(FERROLYN_SOURCE_DIR) + "/data/desktop/ferrolyn-mime.xml");
    const std::string desktop = ReadText(std::string(FERROLYN_BINARY_DIR) + "/desktop/ferrolyn.desktop");
    ASSERT_FALSE(mime.empty());
    ASSERT_FALSE(desktop.empty());
    for (const DocumentType& type : DocumentTypes()) {
        // Each type is checked for its current format and, where it has one, its previous
        // generation.
        const std::pair<const char*, std::string> formats[] = {{type.mimeType, SaveExtension(type)},
                                                               {type.legacyMimeType, LegacyExtension(type)}};
        for (const auto& [mimeType, extension] : formats) {
            // A type without a previous generation has neither its
            // template nor its MIME type.
            if (!mimeType) {
                EXPECT_TRUE(extension.empty()) << type.newLabel;
                continue;
            }
            const size_t at = mime.find(std::string("<mime-type type=\"") + mimeType + "\">");
            ASSERT_NE(at, std::string::npos) << mimeType;
            // The entry runs from its opening tag to the first closing tag after it, so the
            // searches below stay within this type.
            const std::string entry = mime.substr(at, mime.find("</mime-type>", at) - at);
            // One glob in any letter case, as the program matches extensions.
            EXPECT_NE(entry.find("<glob pattern=\"*" + Lower(extension) + "\"/>"), std::string::npos)
                << mimeType << " " << extension;
            // A case-sensitive attribute would keep the lower-case glob from matching upper-case
            // names.
            EXPECT_EQ(entry.find("case-sensitive"), std::string::npos) << mimeType;
            // The menu entry lists MIME types, each followed by a semicolon.
            EXPECT_NE(desktop.find(std::string(mimeType) + ";"), std::string::npos) << mimeType;
        }
    }
}

}  // namespace
}  // namespace ferrolyn

namespace ferrolyn {
namespace {

// The transfer dialog's file chooser offers each kind's own files.
TEST(DocumentTypes, EachTransferKindsFilesInTheChooser) {
    // Each kind's filter is a single name|pattern| pair; firmware has a filter but no default
    // extension, and user files have neither.
    struct Case {
        TransferKind kind;
        const char* filter;
        const char* extension;
    } cases[] = {
        {TransferKind::DriverDatabase, "DriverDB File (*.tw4ddb)|*.tw4ddb|", ".tw4ddb"},
        {TransferKind::Configuration, "FerrolynIV Files (*.TW4)|*.TW4|", ".TW4"},
        {TransferKind::ReportTrans2, "Report File (*.tw4rep)|*.tw4rep|", ".tw4rep"},
        {TransferKind::EquationSet, "Equation File (*.tw4equ)|*.tw4equ|", ".tw4equ"},
        {TransferKind::Translation, "Translation File (*.tw4lang)|*.tw4lang|", ".tw4lang"},
        {TransferKind::EventLog, "Text File (*.txt)|*.txt|", ".txt"},
        {TransferKind::Firmware, "Firmware File (*.img)|*.img|", ""},
        {TransferKind::UserFile, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransferFileFilter(c.kind), c.filter) << c.filter;
        EXPECT_EQ(TransferFileExtension(c.kind), c.extension) << c.filter;
    }
}

}  // namespace
}  // namespace ferrolyn
