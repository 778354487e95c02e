/*
 * A missing factory and one that returns null both fall back to an unseen recording window.
 */
#include "base/Progress.h"

namespace ferrolyn {

std::unique_ptr<IProgress> MakeProgress(const ProgressFactory& factory, const std::string& caption) {
    if (factory) {
        if (auto p = factory(caption)) return p;
    }
    return std::make_unique<RecordingProgress>();
}

}  // namespace ferrolyn
