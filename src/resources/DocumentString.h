#pragma once
// A document template's description string from the string table: seven
// fields separated by "\n" (window title, document name, new-file name,
// filter name, extensions separated by ";", file type id and name).
#include <string>
#include <vector>

namespace ferrolyn {

struct DocumentString {
    std::string windowTitle;
    std::string documentName;
    std::string newFileName;
    std::string filterName;
    // With their dots, each once without regard to case (".TW4").
    std::vector<std::string> extensions;
    std::string fileTypeId;
    std::string fileTypeName;
};

DocumentString ParseDocumentString(const std::string& text);
// The description of a template's resource id; all fields empty when the
// string table has none.
DocumentString DocumentStringOf(int resourceId);

// Whether two extensions are the same without regard to ASCII case.
bool SameExtension(const std::string& a, const std::string& b);
// The extension of a path's file name with its dot (".RPX"), or empty.
std::string ExtensionOf(const std::string& path);

}  // namespace ferrolyn
