#pragma once
// Values that fail during a pull or push do not stop it: each becomes one
// line of the error-log view of the configuration document being
// transferred. Display-free code reports here; the main frame is the sink
// that shows the lines (tests install a RecordingErrorLog).
//
// A document is named by an opaque key: the configuration document's own
// address, handed to the parameter tree it owns. The sink only compares
// keys with its open documents and never dereferences one, so a key of a
// document that has gone is harmless.
#include <string>
#include <utility>
#include <vector>

namespace ferrolyn {

using DocumentKey = const void*;

class ErrorLogSink {
public:
    virtual ~ErrorLogSink() = default;
    // Appends a line to the log of the document; false when no open
    // document has this key (the caller reports it).
    virtual bool AppendErrorLine(DocumentKey document, const std::string& line) = 0;
    virtual void ClearErrorLines() = 0;
};

// Tests: keeps the lines with their document keys.
class RecordingErrorLog : public ErrorLogSink {
public:
    bool AppendErrorLine(DocumentKey document, const std::string& line) override {
        lines_.emplace_back(document, line);
        return true;
    }
    void ClearErrorLines() override { lines_.clear(); ++clears_; }
    const std::vector<std::pair<DocumentKey, std::string>>& Lines() const { return lines_; }
    int Clears() const { return clears_; }

private:
    std::vector<std::pair<DocumentKey, std::string>> lines_;
    int clears_ = 0;
};

// Installs the sink (not owned; null: lines are dropped).
void SetErrorLogSink(ErrorLogSink* sink);
ErrorLogSink* GetErrorLogSink();

// Installs a sink for its own lifetime and puts the previous one back, so
// that an early return (a failed assertion) cannot leave the log pointing at
// a sink that has gone.
class ScopedErrorLogSink {
public:
    explicit ScopedErrorLogSink(ErrorLogSink* sink) : previous_(GetErrorLogSink()) { SetErrorLogSink(sink); }
    ~ScopedErrorLogSink() { SetErrorLogSink(previous_); }
    ScopedErrorLogSink(const ScopedErrorLogSink&) = delete;
    ScopedErrorLogSink& operator=(const ScopedErrorLogSink&) = delete;

private:
    ErrorLogSink* previous_;
};

// Adds text as the last line of the error log of the document. A null key
// (a subdirectory without a document) shows "Unable to create log view -
// document retrieval resulted in NULL" and drops the line.
void LogError(const std::string& text, DocumentKey document);
// For callers that have no subdirectory to log against: shows "Unable to
// create log view - invalid argument (NULL subdirectory pointer)".
void LogErrorWithoutSubdirectory();
// Empties the error log at the start of a run.
void ClearErrorLog();

// The line as the log shows it: through Windows-1252 and back, so
// characters the controller's code page lacks read as "?".
std::string ErrorLogLineText(const std::string& text);

}  // namespace ferrolyn
