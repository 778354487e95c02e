#pragma once
// Everything that lives as long as the program and that documents, views and
// dialogs work with: the profile, the one copy of the general options, the
// default database with its dictionaries and the serial ports (through
// ProgramData), and the clock that waits take. src/app builds it once; the
// main frame, the document templates and through them every document and
// view receive it. Display-free, so tests build one without a window.
#include <memory>

#include "platform/Clock.h"
#include "shell/GeneralOptions.h"
#include "shell/ProgramData.h"

namespace ferrolyn {

class Profile;

class AppContext {
public:
    // Reads the general options from `profile` (not owned).
    AppContext(Profile& profile, std::unique_ptr<ProgramData> data, Clock& clock = DefaultClock());
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Profile& GetProfile() const { return profile_; }

    // The general options in force: what the options dialog last stored.
    const GeneralOptions& Options() const { return options_; }
    GeneralOptions& Options() { return options_; }
    // Takes new options and writes them to the profile's "General" section.
    void StoreOptions(const GeneralOptions& options);

    ProgramData& Data() const { return *data_; }
    Clock& GetClock() const { return clock_; }

private:
    Profile& profile_;
    std::unique_ptr<ProgramData> data_;
    Clock& clock_;
    GeneralOptions options_;
};

}  // namespace ferrolyn
