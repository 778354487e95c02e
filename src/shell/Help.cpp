/*
 * Turns column names into help topics and opens topic pages through a supplied launcher,
 * remembering the last topic asked for.
 */
#include "shell/Help.h"

#include "shell/Messages.h"

namespace ferrolyn {

std::string HelpTopicFromColumnName(const std::string& columnName) {
    std::string out;
    for (size_t i = 0; i < columnName.size(); ++i) {
        // Near the end, compare checks fewer than two characters, so a lone trailing "%" is copied
        // as is; "a%%%b" becomes "a-%b".
        if (columnName.compare(i, 2, "%%") == 0) {
            out += '-';
            ++i;
        } else {
            out += columnName[i];
        }
    }
    return out;
}

HelpOpener::HelpOpener(std::string programFolder, Launcher launcher)
    : programFolder_(std::move(programFolder)), launcher_(std::move(launcher)) {
    // The trailing slash lets PagePath simply append text. An empty folder stays empty, which
    // makes the page path relative.
    if (!programFolder_.empty() && programFolder_.back() != '/') programFolder_ += '/';
}

std::string HelpOpener::PagePath(const std::string& topic) const {
    return programFolder_ + "../Ferrolyn/hlp/" + topic + ".htm";
}

void HelpOpener::Open(const std::string& topic) {
    if (topic.empty()) {
        ShowPlainMessage("Help for this parameter is unavailable at this time.");
        return;
    }
    if (topic == last_) {
        last_.clear();
        return;
    }
    last_ = topic;
    // Without a launcher the topic is still recorded, but nothing opens.
    if (launcher_) launcher_(PagePath(topic));
}

}  // namespace ferrolyn
