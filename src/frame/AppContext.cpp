/*
 * Builds the program-wide context from its parts and keeps the general options in step with the
 * profile, which StoreOptions rewrites on each change.
 */
#include "frame/AppContext.h"

#include "platform/Profile.h"

namespace ferrolyn {

AppContext::AppContext(Profile& profile, std::unique_ptr<ProgramData> data, Clock& clock,
                       const TransferRunnerFactory& makeTransferRunner, ProgressFactory progressWindows)
    : profile_(profile),
      data_(std::move(data)),
      clock_(clock),
      progressWindows_(std::move(progressWindows)),
      options_(ReadGeneralOptions(profile)) {
    // The factory runs in the body, after every member is initialised, so a runner that keeps
    // *this sees a whole context; without a factory the runner stays null.
    if (makeTransferRunner) transferRunner_ = makeTransferRunner(*this);
}

AppContext::~AppContext() = default;

void AppContext::StoreOptions(const GeneralOptions& options) {
    options_ = options;
    WriteGeneralOptions(profile_, options_);
}

}  // namespace ferrolyn
