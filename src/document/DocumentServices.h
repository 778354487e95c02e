#pragma once
// What opening, saving and migrating a configuration file need from the
// program around them. The wx document fills it from the application; tests
// fill it by hand.
#include <functional>
#include <string>

namespace ferrolyn {

class ConfigDocument;
class Dictionary;

struct DocumentServices {
    // The start-up dictionary (column keys, table ids, column names).
    const Dictionary* dictionary = nullptr;
    // The template every saved or migrated file starts from.
    std::string templatePath;
    // Status bar panes 0 and 1; may be empty.
    std::function<void(int pane, const std::string& text)> setStatus;
    // The general option AutoConnect and the connection it asks for; when
    // either is missing the document is left "Offline".
    bool autoConnect = false;
    std::function<void(ConfigDocument& document)> connect;
    // The key the document's error-log lines go under (see shell/ErrorLog.h).
    const void* errorLogKey = nullptr;

    // Tests only: true makes the named step of a save or migration fail as
    // if the system had refused it ("copy", "statement", "commit", "rename").
    std::function<bool(const std::string& step)> failStep;

    bool Fails(const std::string& step) const { return failStep && failStep(step); }
    void Status(int pane, const std::string& text) const {
        if (setStatus) setStatus(pane, text);
    }
};

// The data folder's template: DataFolderPath + "DefaultTW4.dat".
std::string DefaultTemplatePath();

}  // namespace ferrolyn
