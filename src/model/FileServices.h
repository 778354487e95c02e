#pragma once
// What opening, saving and migrating a database file need from the program
// around them: the template a saved file starts from, the status bar, the
// progress window of a migration, and the failures tests inject. The
// documents fill it from the application.
#include <functional>
#include <string>

#include "base/Progress.h"

namespace ferrolyn {

struct FileServices {
    // The template every saved or migrated file starts from.
    std::string templatePath;
    // Status bar panes 0 and 1; may be empty.
    std::function<void(int pane, const std::string& text)> setStatus;
    // Makes the progress window of a migration; unset: a RecordingProgress.
    ProgressFactory progress;

    // Tests only: true makes the named step of a save or migration fail as
    // if the system had refused it ("copy", "statement", "commit", "rename").
    std::function<bool(const std::string& step)> failStep;

    bool Fails(const std::string& step) const { return failStep && failStep(step); }
    void Status(int pane, const std::string& text) const {
        if (setStatus) setStatus(pane, text);
    }
};

}  // namespace ferrolyn
