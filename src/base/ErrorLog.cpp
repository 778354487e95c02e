/*
 * Keeps one process-wide sink pointer in a function-local static and routes error lines to it,
 * after a round trip through Windows-1252. A null document key, or a key the sink does not
 * recognise, shows a message instead of logging.
 */
#include "base/ErrorLog.h"

#include "platform/Cp1252.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {
ErrorLogSink*& Sink() {
    static ErrorLogSink* sink = nullptr;
    return sink;
}
}  // namespace

void SetErrorLogSink(ErrorLogSink* sink) { Sink() = sink; }
ErrorLogSink* GetErrorLogSink() { return Sink(); }

std::string ErrorLogLineText(const std::string& text) { return Cp1252ToUtf8(Utf8ToCp1252(text)); }

void LogError(const std::string& text, DocumentKey document) {
    if (!document) {
        ShowMessage("Unable to create log view - document retrieval resulted in NULL");
        return;
    }
    ErrorLogSink* sink = Sink();
    // With no sink installed the line is dropped silently, unlike a null key, which is reported.
    if (!sink) return;
    if (!sink->AppendErrorLine(document, ErrorLogLineText(text)))
        ShowMessage("Unable to create log view - document retrieval resulted in NULL");
}

void LogErrorWithoutSubdirectory() {
    ShowMessage("Unable to create log view - invalid argument (NULL subdirectory pointer)");
}

void ClearErrorLog() {
    if (ErrorLogSink* sink = Sink()) sink->ClearErrorLines();
}

}  // namespace ferrolyn
