/*
 * Holds one sink in a function-local static and passes each status text to it; with no sink set,
 * texts are dropped.
 */
#include "base/StatusText.h"

namespace ferrolyn {

namespace {
StatusTextSink& Sink() {
    static StatusTextSink sink;
    return sink;
}
}  // namespace

void SetStatusTextSink(StatusTextSink sink) { Sink() = std::move(sink); }

void SetStatusText(const std::string& text, int index) {
    if (Sink()) Sink()(text, index);
}

}  // namespace ferrolyn
