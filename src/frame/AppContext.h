#pragma once
// Everything that lives as long as the program and that documents, views and
// dialogs work with: the profile, the one copy of the general options, the
// default database with its dictionaries and the serial ports (through
// ProgramData), the clock that waits take, the maker of progress windows
// and the runner of file exchanges with a controller. src/app builds it
// once; the main frame, the document templates and through them every
// document and view receive it. Display-free, so tests build one without a
// window.
#include <functional>
#include <memory>

#include "frame/ProgramData.h"
#include "frame/TransferRunner.h"
#include "platform/Clock.h"
#include "base/GeneralOptions.h"
#include "base/Progress.h"

namespace ferrolyn {

class Profile;

class AppContext {
public:
    // Makes the program's transfer runner once the context exists, so the
    // runner may keep the context.
    using TransferRunnerFactory = std::function<std::unique_ptr<ITransferRunner>(AppContext&)>;

    // Reads the general options from `profile` (not owned). Without a
    // runner factory no transfer can run; without a progress factory
    // operations report to a RecordingProgress.
    AppContext(Profile& profile, std::unique_ptr<ProgramData> data, Clock& clock,
               const TransferRunnerFactory& makeTransferRunner = {}, ProgressFactory progressWindows = {});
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
    // Makes the progress window of a long operation (see MakeProgress).
    const ProgressFactory& ProgressWindows() const { return progressWindows_; }
    // The runner every document hands its pulls and pushes to; null when
    // the program was built without one.
    ITransferRunner* TransferRunner() const { return transferRunner_.get(); }

private:
    Profile& profile_;
    std::unique_ptr<ProgramData> data_;
    Clock& clock_;
    ProgressFactory progressWindows_;
    GeneralOptions options_;
    std::unique_ptr<ITransferRunner> transferRunner_;
};

}  // namespace ferrolyn
