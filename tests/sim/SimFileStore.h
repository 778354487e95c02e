#pragma once
// The simulated controller's file area, as its FTP server shows it: files in
// memory, the request file ".command", files produced on request and files
// taken up after an upload. Production advances with the client's listings
// and reads, never with the clock, so a tool running on a fake clock polls
// through it at full speed.
//
// A request "get KEYWORD" starts production of the keyword's file: after
// `markAfterListings` listings the in-progress mark "." + remote name appears
// (content "0"); each of its first `changingReads` reads counts it up; after
// the last of them the file is written and the mark removed.
//
// Every public operation is thread-safe.
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "SimTypes.h"

namespace ferrolyn::sim {

class SimController;

struct SimFile {
    std::string name;
    std::string bytes;
    time_t mtime = 0;
};

struct ProductionOptions {
    int markAfterListings = 0;  // listings after the request before the mark appears
    int changingReads = 2;      // reads of the mark that count it up before the file is written
    bool neverStart = false;    // the request is recorded and nothing else happens
    bool neverFinish = false;   // the mark keeps changing on every read; no file
    int producedBytes = -1;     // >= 0: the file holds only this many bytes of its content
    bool keepMark = false;      // the mark stays listed, unchanged, after the file is written
};

// The controller's file keywords and the names it produces them under.
struct ProductName {
    const char* keyword;
    const char* remote;
};
const std::vector<ProductName>& ProductNames();
// The keyword whose file an upload of `name` replaces ("" for none);
// "update.img" is taken up without one.
std::string KeywordOfUpload(std::string_view name);

class SimFileStore {
public:
    // Events (FTP_REQUEST, FTP_STORED, ...) go into the controller's list.
    explicit SimFileStore(SimController& events);

    // --- what tests read and seed ---
    std::vector<SimFile> Files() const;  // sorted by name
    std::optional<std::string> File(std::string_view name) const;
    // mtime < 0: now.
    void SetFile(std::string_view name, std::string_view bytes, time_t mtime = -1);
    bool RemoveFile(std::string_view name);
    // Content of a keyword's file from now on (over an earlier upload).
    void SetProduct(std::string_view keyword, std::string_view bytes);
    void SetProductionOptions(std::string_view keyword, const ProductionOptions& options);
    // A file of this name is listed with `size`, whatever it holds (none:
    // its own length again).
    void SetListedSize(std::string_view name, std::optional<uint64_t> size);
    // A directory that leaves its files in place on "clear directory".
    void SetIgnoreClear(bool ignore);
    // A server that dials its data connection this long after its 150 reply,
    // as one across a network does (0: at once).
    void SetDataDelayMs(int ms);
    int DataDelayMs() const;
    // A server that accepts connections and never sends its greeting.
    void SetNoGreeting(bool silent);
    bool NoGreeting() const;
    // Where the samples of "translation" and "card" are copied from.
    void SetSampleDatabases(std::string configTemplate, std::string driverTemplate);

    // Faults of the file server: Refuse(code), Silence, Drop, NoData, and on
    // the data of LIST/RETR/STOR Stall, Cut, NoDial, Endless, Hold; the
    // pattern is matched against the command line without CR LF.
    void AddFault(const Fault& fault);
    void ClearFaults();
    // The fault that applies to this command (and is used up by it); NoData
    // applies only to transfer commands.
    std::optional<Fault> TakeFault(std::string_view command, bool transfer);

    // --- what the server does ---
    // The listing (advances production first); hidden: names starting with ".".
    std::string Listing(bool hidden);
    // Content of a file for RETR (a mark counts up on its read).
    std::optional<std::string> Read(std::string_view name);
    std::optional<uint64_t> Size(std::string_view name) const;
    // A finished STOR; ".command" is acted on and deleted here.
    void Store(std::string_view name, std::string bytes);
    // Replaces the target; false when `from` does not exist.
    bool Rename(std::string_view from, std::string_view to);

    // --- a folder on disk (tarnsim --ftp-root) ---
    // Throws SimError when the folder cannot be read.
    void LoadFolder(const std::string& dir);
    // Writes every file back and deletes the files loaded from it that are
    // gone; false when something could not be written.
    bool SaveFolder(const std::string& dir) const;

private:
    struct Job {
        std::string keyword;
        std::string remote;
        ProductionOptions options;
        int listings = 0;
        int reads = 0;
        bool marked = false;
        bool done = false;
    };

    void PutLocked(std::string_view name, std::string bytes, time_t mtime = -1);
    void Request(const std::string& text);
    void AdvanceOnListing();
    void Finish(Job& job);
    std::string ContentOf(const std::string& keyword, const std::string& remote) const;
    std::string SampleOf(const std::string& keyword, const std::string& remote) const;

    SimController& ctl_;
    mutable std::mutex mu_;
    std::map<std::string, SimFile, std::less<>> files_;
    std::map<std::string, std::string, std::less<>> products_;  // keyword -> content
    std::map<std::string, std::string, std::less<>> uploads_;   // keyword -> last upload taken up
    std::map<std::string, ProductionOptions, std::less<>> options_;
    std::map<std::string, uint64_t, std::less<>> listedSizes_;
    std::map<std::string, Job, std::less<>> jobs_;  // by mark name
    std::vector<Fault> faults_;
    bool ignoreClear_ = false;
    int dataDelayMs_ = 0;
    bool noGreeting_ = false;
    std::string configTemplate_;
    std::string driverTemplate_;
    std::set<std::string> loaded_;  // names read from a folder
};

}  // namespace ferrolyn::sim
