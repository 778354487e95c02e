/*
 * Parses a document template's newline-separated string into a DocumentString and normalises its
 * ';'-separated extension list. It also offers the case-insensitive extension compare and the
 * path-extension helper that parsing and callers share.
 */
#include "resources/DocumentString.h"

#include <strings.h>

#include "resources/StringTable.h"

namespace ferrolyn {

DocumentString ParseDocumentString(const std::string& text) {
    std::vector<std::string> fields;
    size_t pos = 0;
    // Always yields exactly seven fields: fields missing from text become empty, and text past the
    // seventh is dropped. For example, "a\nb" gives "a", "b" and five empty strings.
    while (fields.size() < 7) {
        if (pos > text.size()) {
            fields.emplace_back();
            continue;
        }
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        fields.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    DocumentString d{fields[0], fields[1], fields[2], fields[3], {}, fields[5], fields[6]};
    const std::string& exts = fields[4];
    for (size_t start = 0; start <= exts.size();) {
        size_t end = exts.find(';', start);
        if (end == std::string::npos) end = exts.size();
        std::string e = exts.substr(start, end - start);
        // Pieces gain a leading dot. A piece such as ".RPX" that repeats ".rpx" is dropped
        // case-insensitively, and empty or lone-dot pieces are skipped.
        if (!e.empty() && e[0] != '.') e = std::string(".") + e;
        bool known = false;
        for (const std::string& k : d.extensions) known = known || SameExtension(k, e);
        if (e.size() > 1 && !known) d.extensions.push_back(e);
        start = end + 1;
    }
    return d;
}

DocumentString DocumentStringOf(int resourceId) { return ParseDocumentString(LoadStringId(resourceId)); }

bool SameExtension(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    // Only '/' separates directories: "a.d/f" and "/x/.cfg" both have no extension, while
    // "a.b.rpx" gives ".rpx".
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return {};  // ".hidden" has no extension
    return path.substr(dot);
}

}  // namespace ferrolyn
