#pragma once
// Every reader of untrusted bytes as a fuzz target. A target takes one input
// and, for what its reader accepts, checks that storing it and reading the
// stored bytes again gives the same thing: a reader and a writer that
// disagree lose data silently, which no crash would show. The unit test runs
// each target on fixed seeds and damaged copies of them; with FERROLYN_FUZZ
// each target is also its own libFuzzer executable, fuzz_<name>.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ferrolyn::fuzz {

using Bytes = std::vector<std::uint8_t>;

struct Target {
    const char* name;
    void (*run)(const std::uint8_t* data, std::size_t size);
    // Small good inputs to start from: what the program itself writes.
    std::vector<Bytes> (*seeds)();
    // Damaged copies of the seeds the unit test runs: fewer for the
    // targets that save a database per input.
    int unitRuns;
};

const std::vector<Target>& Targets();
// The target of that name, or null.
const Target* FindTarget(const std::string& name);

// A round trip that did not give back what was read. Without a handler the
// process aborts (libFuzzer then keeps the input as a finding); the unit
// test sets one that fails the test instead.
void Broken(const char* target, const std::string& what);
void SetBrokenHandler(std::function<void(const std::string&)> handler);

// The targets, each in the file named after what it reads.
void RunReportFile(const std::uint8_t* data, std::size_t size);
std::vector<Bytes> ReportFileSeeds();
void RunControllerReport(const std::uint8_t* data, std::size_t size);
std::vector<Bytes> ControllerReportSeeds();
void RunEquationSet(const std::uint8_t* data, std::size_t size);
std::vector<Bytes> EquationSetSeeds();
void RunEquationCfg(const std::uint8_t* data, std::size_t size);
std::vector<Bytes> EquationCfgSeeds();
void RunLgx(const std::uint8_t* data, std::size_t size);
std::vector<Bytes> LgxSeeds();
void Run3db(const std::uint8_t* data, std::size_t size);
std::vector<Bytes> Db3Seeds();
void RunK3x(const std::uint8_t* data, std::size_t size);
std::vector<Bytes> K3xSeeds();
void RunFileHeader(const std::uint8_t* data, std::size_t size);
std::vector<Bytes> FileHeaderSeeds();
void RunRepliesPaste(const std::uint8_t* data, std::size_t size);
std::vector<Bytes> RepliesPasteSeeds();

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What the readers tell the user goes nowhere: a fuzz run has nobody to
// show it to. Called at the start of each input.
void QuietMessages();
// A path in a folder of the process's own, removed when it ends.
std::string ScratchFile(const std::string& name);

// "n bytes against m, first difference at offset k", for the messages.
std::string Difference(const Bytes& a, const Bytes& b);

}  // namespace ferrolyn::fuzz
