#pragma once
// Help pages: one ".htm" page per parameter, in the folder "hlp" of a folder
// "Ferrolyn" beside the program's folder.
#include <functional>
#include <string>

namespace ferrolyn {

// "table%%column" -> "table-column".
std::string HelpTopicFromColumnName(const std::string& columnName);

class HelpOpener {
public:
    using Launcher = std::function<void(const std::string& path)>;
    explicit HelpOpener(std::string programFolder, Launcher launcher);

    // Shows "Help for this parameter is unavailable at this time." for an
    // empty topic. Asking twice in a row for the same topic opens it once;
    // a third request opens it again.
    void Open(const std::string& topic);
    std::string PagePath(const std::string& topic) const;
    const std::string& LastTopic() const { return last_; }
    void SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

private:
    std::string programFolder_;
    Launcher launcher_;
    std::string last_;
};

}  // namespace ferrolyn
