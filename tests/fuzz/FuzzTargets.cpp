/*
 * Keeps the table of fuzz targets and the helpers they share. Broken sends a message to the
 * handler from SetBrokenHandler, or aborts when none is set. QuietMessages and ScratchFile set up
 * a message backend and a scratch folder on first use and reuse them for the rest of the process.
 */
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

#include "DocumentTestSupport.h"
#include "base/Messages.h"

namespace ferrolyn::fuzz {

namespace {

// A function-local static exists before any caller reaches it, and stays empty until
// SetBrokenHandler is called.
std::function<void(const std::string&)>& Handler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

}  // namespace

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"report_file", RunReportFile, ReportFileSeeds, 3000},
        {"controller_report", RunControllerReport, ControllerReportSeeds, 3000},
        {"equation_set", RunEquationSet, EquationSetSeeds, 3000},
        {"equation_cfg", RunEquationCfg, EquationCfgSeeds, 3000},
        {"lgx", RunLgx, LgxSeeds, 300},
        {"3db", Run3db, Db3Seeds, 150},
        {"k3x", RunK3x, K3xSeeds, 60},
        {"file_header", RunFileHeader, FileHeaderSeeds, 3000},
        {"replies_paste", RunRepliesPaste, RepliesPasteSeeds, 3000},
    };
    return targets;
}

const Target* FindTarget(const std::string& name) {
    for (const Target& t : Targets())
        if (name == t.name) return &t;
    return nullptr;
}

void Broken(const char* target, const std::string& what) {
    const std::string message = std::string(target) + ": round trip broken: " + what;
    if (Handler()) {
        Handler()(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

// k is the length of the common prefix: {1,2,3} against {1,9} gives "3 bytes against 2, first
// difference at offset 1".
std::string Difference(const Bytes& a, const Bytes& b) {
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    return std::to_string(a.size()) + " bytes against " + std::to_string(b.size()) + ", first difference at offset " +
           std::to_string(k);
}

void QuietMessages() {
    // The backend is installed on the first call only; each later call just clears what it
    // recorded.
    static RecordingMessageBackend messages;
    static ScopedMessageBackend scoped(&messages);
    messages.Clear();
}

std::string ScratchFile(const std::string& name) {
    static const test::ScratchFolder folder;
    return folder.File(name);
}

void SetBrokenHandler(std::function<void(const std::string&)> handler) { Handler() = std::move(handler); }

}  // namespace ferrolyn::fuzz
