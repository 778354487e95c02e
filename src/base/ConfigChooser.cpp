#include "base/ConfigChooser.h"

#include <cstdio>

namespace ferrolyn {

std::vector<ChooserLine> BuildChooserLines(const std::vector<ConfigDocumentLink>& documents, bool connectionText) {
    std::vector<ChooserLine> lines;
    for (size_t i = 0; i < documents.size(); ++i) {
        const ConfigDocumentLink& d = documents[i];
        if (!d.online) continue;
        // A transfer names every online document by its network address,
        // serial-linked ones too: the user may know both ways to a controller.
        std::string text;
        if (d.portIndex == 0 || connectionText) {
            text = d.title + " (" + d.ipAddressText + ")";
        } else {
            char buf[64];
            std::snprintf(buf, sizeof buf, " (Com%d,  Addr %d)", d.portIndex, d.address);
            text = d.title + buf;
        }
        lines.push_back({i, std::move(text)});
    }
    return lines;
}

int ChooseConfigDocument(const std::vector<ConfigDocumentLink>& documents, bool lastOnly, bool connectionText,
                         const ChooserFunction& chooser) {
    if (documents.empty()) return -1;
    if (documents.size() == 1) return 0;
    if (lastOnly) return static_cast<int>(documents.size()) - 1;
    std::vector<ChooserLine> lines = BuildChooserLines(documents, connectionText);
    if (lines.size() == 1) return static_cast<int>(lines[0].document);
    // Nothing a network transfer could use: no point in an empty list.
    if (lines.empty() && connectionText) return -1;
    std::vector<std::string> texts;
    for (const auto& l : lines) texts.push_back(l.text);
    int chosen = chooser ? chooser(texts) : -1;
    if (chosen < 0 || chosen >= static_cast<int>(lines.size())) return -1;
    return static_cast<int>(lines[static_cast<size_t>(chosen)].document);
}

}  // namespace ferrolyn
