/*
 * Creates progress reporters through a replaceable factory, and falls back to a RecordingProgress
 * when no factory is set or the factory returns null.
 */
#include "shell/Progress.h"

namespace ferrolyn {
namespace {
ProgressFactory& Factory() {
    static ProgressFactory factory;
    return factory;
}
}  // namespace

void SetProgressFactory(ProgressFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IProgress> CreateProgress(const std::string& caption) {
    if (auto& f = Factory()) {
        if (auto p = f(caption)) return p;
    }
    return std::make_unique<RecordingProgress>();
}

}  // namespace ferrolyn
