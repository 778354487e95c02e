/*
 * Turns column names into help topics and finds each topic's ".htm" page in the first listed
 * folder where it is a regular file. It opens the page through the launcher, and a repeated
 * request for the same topic is skipped.
 */
#include "base/Help.h"

#include <sys/stat.h>

#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/DataFolders.h"

namespace ferrolyn {

std::string HelpTopicFromColumnName(const std::string& columnName) {
    std::string out;
    for (size_t i = 0; i < columnName.size(); ++i) {
        // Each "%%" pair becomes one '-' and skips its second '%': "a%%%b" gives "a-%b".
        if (columnName.compare(i, 2, "%%") == 0) {
            out += '-';
            ++i;
        } else {
            out += columnName[i];
        }
    }
    return out;
}

HelpOpener::HelpOpener(std::vector<std::string> folders, Launcher launcher)
    : folders_(std::move(folders)), launcher_(std::move(launcher)) {
    // The trailing slash lets PagePath join folder and topic directly; empty entries stay empty.
    for (std::string& f : folders_)
        if (!f.empty() && f.back() != '/') f += '/';
}

std::string HelpOpener::PagePath(const std::string& topic) const {
    // A topic is a table and a column name; anything that could leave the
    // folder is not one.
    if (topic.empty() || topic.find('/') != std::string::npos || topic.find("..") != std::string::npos) return {};
    for (const std::string& folder : folders_) {
        const std::string path = folder + topic + ".htm";
        struct stat st {};
        // S_ISREG skips a directory that carries the page's name, so the search moves on to the
        // next folder.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

void HelpOpener::Open(const std::string& topic) {
    const std::string path = PagePath(topic);
    if (path.empty()) {
        last_.clear();
        ShowPlainMessage("Help for this parameter is unavailable at this time.");
        return;
    }
    // A second request for the same topic clears last_ and shows nothing, so a third request opens
    // the page again. A missing page also clears it.
    if (topic == last_) {
        last_.clear();
        return;
    }
    last_ = topic;
    // Without a launcher the topic is still recorded, but nothing is shown and no message appears.
    if (launcher_ && !launcher_(path)) ShowPlainMessage("Unable to show the help page " + path + ".");
}

std::vector<std::string> HelpFolders() {
    // Search order: the program's folder, the data folder, each system data folder, then the
    // folder "Ferrolyn" beside the program's folder.
    std::vector<std::string> folders{ProgramFolder() + "hlp/", DataFolderPath + "hlp/"};
    for (const std::string& dir : SystemDataDirs())
        folders.push_back(dir + "/Pellmor/Ferrolyn/" + VersionFolderText() + "/hlp/");
    folders.push_back(ProgramFolder() + "../Ferrolyn/hlp/");
    return folders;
}

}  // namespace ferrolyn
