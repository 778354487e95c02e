#pragma once
// Help pages: one ".htm" page per parameter, looked for in a list of
// folders (beside the program, beside the templates, where they are
// installed, and in the folder "hlp" of a folder "Ferrolyn" beside the
// program's folder).
#include <functional>
#include <string>
#include <vector>

namespace ferrolyn {

// Where help pages may lie: beside the program (the build tree), beside the
// templates, where an install puts them, and the older layout.
std::vector<std::string> HelpFolders();

// "table%%column" -> "table-column".
std::string HelpTopicFromColumnName(const std::string& columnName);

class HelpOpener {
public:
    // Shows the page; false when it could not be shown.
    using Launcher = std::function<bool(const std::string& path)>;
    // Each folder ends with "/" or gets one; the first that holds a page wins.
    HelpOpener(std::vector<std::string> folders, Launcher launcher);

    // Shows "Help for this parameter is unavailable at this time." for an
    // empty topic or one without a page, and one message naming the page
    // when it exists but cannot be shown. Asking twice in a row for the
    // same topic opens it once; a third request opens it again.
    void Open(const std::string& topic);
    // The page's path, or an empty text when no folder holds it.
    std::string PagePath(const std::string& topic) const;
    const std::string& LastTopic() const { return last_; }
    void SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

private:
    std::vector<std::string> folders_;
    Launcher launcher_;
    std::string last_;
};

}  // namespace ferrolyn
