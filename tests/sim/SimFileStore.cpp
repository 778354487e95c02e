/*
 * Keeps the simulated controller's FTP file area in memory and drives production of requested
 * files from client activity. A STOR of ".command" goes to Request, which for "get KEYWORD"
 * registers a Job keyed by its mark name. Each Listing then advances unmarked jobs, and each Read
 * of a marked job's mark counts it up until Finish writes the product and drops the mark. Product
 * content comes from SetProduct, then from uploads taken up by Rename, then from generated
 * samples. Public methods lock mu_; the private helpers run with it already held.
 */
#include "SimFileStore.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "SimController.h"

namespace ferrolyn::sim {
namespace {

// Stores to this name are never kept as files; Store hands their text to Request instead.
constexpr std::string_view kCommandFile = ".command";
// Renaming "update.img.tmp" onto this name is reported as taken up, though it has no keyword and
// leaves uploads_ unchanged.
constexpr std::string_view kFirmwareImage = "update.img";

// Uploads the controller takes up, and the keyword whose file each replaces.
constexpr std::pair<std::string_view, std::string_view> kUploads[] = {
    {"newddb.tw4ddb", "card"},          {"newtrans.tw4lang", "translation"}, {"equation.cfg", "equation"},
    {"BAT_RPT1.CFG", "report batch 1"}, {"TRANRPT1.CFG", "report trans 1"}, {"BAT_RPT2.CFG", "report batch 2"},
    {"TRANRPT2.CFG", "report trans 2"}, {"PROVERPT.CFG", "report prove"},
};

// Wall-clock time, used only to stamp mtimes; production never waits on it.
time_t Now() { return time(nullptr); }

// Reads the file whole in binary mode; nullopt only when it cannot be opened, so an empty file
// gives an empty string.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Builds `lines` CRLF-terminated records numbered from 1 that name the keyword; minutes and
// seconds come from the record number, so record 61 shows 16:01:01 and record 12 shows 16:00:12.
std::string TextSample(const std::string& keyword, int lines) {
    std::string out;
    char buf[160];
    for (int i = 1; i <= lines; ++i) {
        std::snprintf(buf, sizeof buf, "%04d 12/12/2026 16:%02d:%02d %s record %d of %d\r\n", i, (i / 60) % 60, i % 60,
                      keyword.c_str(), i, lines);
        out += buf;
    }
    return out;
}

}  // namespace

// Built once on first call; Request accepts "get" only for keywords in this list, and the remote
// names here are where the products appear.
const std::vector<ProductName>& ProductNames() {
    static const std::vector<ProductName> names = {
        {"card", "driver.txt"},
        {"report batch 1", "report_batch_1.txt"},
        {"report trans 1", "report_trans_1.txt"},
        {"report batch 2", "report_batch_2.txt"},
        {"report trans 2", "report_trans_2.txt"},
        {"report prove", "report_prove.txt"},
        {"equation", "equation_set.txt"},
        {"translation", "translation_file.txt"},
        {"trans log", "transaction_log.txt"},
        {"event log", "event_log.txt"},
        {"audit log", "audit_log.txt"},
    };
    return names;
}

// Exact, case-sensitive match on the whole name; an unknown name gives the empty string, which
// Rename treats as having no keyword.
std::string KeywordOfUpload(std::string_view name) {
    for (const auto& [upload, keyword] : kUploads)
        if (upload == name) return std::string(keyword);
    return {};
}

SimFileStore::SimFileStore(SimController& events) : ctl_(events) {}

// Copies every file under the lock; the map's ordering yields them sorted by name.
std::vector<SimFile> SimFileStore::Files() const {
    std::lock_guard lock(mu_);
    std::vector<SimFile> out;
    for (const auto& [name, f] : files_) out.push_back(f);
    return out;
}

// Returns the stored bytes without advancing any job, unlike Read.
std::optional<std::string> SimFileStore::File(std::string_view name) const {
    std::lock_guard lock(mu_);
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return it->second.bytes;
}

void SimFileStore::SetFile(std::string_view name, std::string_view bytes, time_t mtime) {
    std::lock_guard lock(mu_);
    PutLocked(name, std::string(bytes), mtime);
}

// Caller must hold mu_. Creates the entry or overwrites its bytes and mtime; a negative mtime
// stamps the current time, which is what marks and products written during production get.
void SimFileStore::PutLocked(std::string_view name, std::string bytes, time_t mtime) {
    SimFile& f = files_[std::string(name)];
    f.name = std::string(name);
    f.bytes = std::move(bytes);
    f.mtime = mtime < 0 ? Now() : mtime;
}

bool SimFileStore::RemoveFile(std::string_view name) {
    std::lock_guard lock(mu_);
    auto it = files_.find(name);
    if (it == files_.end()) return false;
    files_.erase(it);
    return true;
}

// ContentOf prefers this over uploads and samples for every job finished after the call.
void SimFileStore::SetProduct(std::string_view keyword, std::string_view bytes) {
    std::lock_guard lock(mu_);
    products_[std::string(keyword)] = std::string(bytes);
}

// An empty optional removes the override, so Listing shows the real length again.
void SimFileStore::SetListedSize(std::string_view name, std::optional<uint64_t> size) {
    std::lock_guard lock(mu_);
    if (size) listedSizes_[std::string(name)] = *size;
    else if (auto it = listedSizes_.find(name); it != listedSizes_.end()) listedSizes_.erase(it);
}

void SimFileStore::SetProductionOptions(std::string_view keyword, const ProductionOptions& options) {
    std::lock_guard lock(mu_);
    options_[std::string(keyword)] = options;
}

void SimFileStore::SetIgnoreClear(bool ignore) {
    std::lock_guard lock(mu_);
    ignoreClear_ = ignore;
}

void SimFileStore::SetDataDelayMs(int ms) {
    std::lock_guard lock(mu_);
    dataDelayMs_ = ms;
}

int SimFileStore::DataDelayMs() const {
    std::lock_guard lock(mu_);
    return dataDelayMs_;
}

void SimFileStore::SetNoGreeting(bool silent) {
    std::lock_guard lock(mu_);
    noGreeting_ = silent;
}

bool SimFileStore::NoGreeting() const {
    std::lock_guard lock(mu_);
    return noGreeting_;
}

void SimFileStore::SetSampleDatabases(std::string configTemplate, std::string driverTemplate) {
    std::lock_guard lock(mu_);
    configTemplate_ = std::move(configTemplate);
    driverTemplate_ = std::move(driverTemplate);
}

void SimFileStore::AddFault(const Fault& fault) {
    std::lock_guard lock(mu_);
    faults_.push_back(fault);
}

void SimFileStore::ClearFaults() {
    std::lock_guard lock(mu_);
    faults_.clear();
}

// Finds and uses up a queued fault through sim::TakeFault. NoData, Stall, Cut, NoDial and Hold
// apply only when `transfer` is true; every other kind applies to any command. An applied fault is
// logged as a FAULT event with its name and the command.
std::optional<Fault> SimFileStore::TakeFault(std::string_view command, bool transfer) {
    std::lock_guard lock(mu_);
    auto applied = sim::TakeFault(faults_, command, [&](const Fault& f) {
        const bool dataOnly = f.kind == FaultKind::NoData || f.kind == FaultKind::Stall || f.kind == FaultKind::Cut ||
                              f.kind == FaultKind::NoDial || f.kind == FaultKind::Hold;
        return transfer || !dataOnly;
    });
    if (applied) ctl_.AddEvent(-1, "FAULT", std::string(FaultName(applied->kind)) + " " + std::string(command));
    return applied;
}

// Advances production first, so a mark due on this listing already appears in it. Each row uses a
// fixed owner, a GMT time and a CRLF end; dot names appear only when `hidden` is true.
std::string SimFileStore::Listing(bool hidden) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::lock_guard lock(mu_);
    AdvanceOnListing();
    std::string out;
    for (const auto& [name, f] : files_) {
        if (!hidden && !name.empty() && name[0] == '.') continue;
        tm t{};
        gmtime_r(&f.mtime, &t);
        char head[96];
        // The size's 12 characters start 26 characters before the name.
        const auto listed = listedSizes_.find(name);
        // A size set by SetListedSize replaces the real length; one with more than 12 digits
        // widens the field and shifts the name.
        const unsigned long long size = listed != listedSizes_.end() ? listed->second : f.bytes.size();
        std::snprintf(head, sizeof head, "-rw-r--r--   1 ftpuser  ftpuser %12llu %s %02d %02d:%02d ", size,
                      kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min);
        out += head;
        out += name;
        out += "\r\n";
    }
    return out;
}

// With markAfterListings 2, listings 1 and 2 only count and the mark "0" is written on the third;
// a job already marked is skipped.
void SimFileStore::AdvanceOnListing() {
    for (auto& [mark, job] : jobs_) {
        if (job.marked) continue;
        if (job.listings < job.options.markAfterListings) {
            ++job.listings;
            continue;
        }
        job.marked = true;
        PutLocked(mark, "0");
    }
}

// Plain files are served as stored. For a marked job's mark with changingReads 2, read 1 serves
// "1", read 2 serves "2" and then finishes the job; with changingReads 0 the first read serves "0"
// and finishes at once. neverFinish keeps counting forever.
std::optional<std::string> SimFileStore::Read(std::string_view name) {
    std::lock_guard lock(mu_);
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    auto job = jobs_.find(name);
    if (job == jobs_.end() || !job->second.marked) return it->second.bytes;
    Job& j = job->second;
    ++j.reads;
    if (j.options.neverFinish || j.reads <= j.options.changingReads) {
        it->second.bytes = std::to_string(j.reads);
        it->second.mtime = Now();
    }
    // Copied before Finish, which may erase the mark and leave `it` dangling.
    std::string served = it->second.bytes;
    if (!j.options.neverFinish && j.reads >= j.options.changingReads) {
        Finish(j);
        // Finish runs before the erase because `j` refers into jobs_.
        jobs_.erase(job);
    }
    return served;
}

// Writes the product under the remote name, cut to producedBytes when that is shorter;
// producedBytes 0 writes an empty file. The mark is erased unless keepMark is set, and
// FTP_PRODUCED reports the written length.
void SimFileStore::Finish(Job& job) {
    std::string content = ContentOf(job.keyword, job.remote);
    if (job.options.producedBytes >= 0 && size_t(job.options.producedBytes) < content.size())
        content.resize(size_t(job.options.producedBytes));
    const size_t size = content.size();
    PutLocked(job.remote, std::move(content));
    if (!job.options.keepMark) files_.erase("." + job.remote);
    ctl_.AddEvent(-1, "FTP_PRODUCED", job.remote + " " + std::to_string(size));
}

// Real length, ignoring SetListedSize, and no job is advanced.
std::optional<uint64_t> SimFileStore::Size(std::string_view name) const {
    std::lock_guard lock(mu_);
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return it->second.bytes.size();
}

void SimFileStore::Store(std::string_view name, std::string bytes) {
    std::lock_guard lock(mu_);
    ctl_.AddEvent(-1, "FTP_STORED", std::string(name) + " " + std::to_string(bytes.size()));
    if (name == kCommandFile) {
        // The controller takes the request and deletes the file at once.
        files_.erase(std::string(name));
        Request(bytes);
        return;
    }
    PutLocked(name, std::move(bytes));
}

// Logs every request. "clear directory" removes every name not starting with ".", so marks
// survive, unless ignoreClear_ is set. "get KEYWORD" starts a job only for a listed keyword
// without neverStart; other text is only logged.
void SimFileStore::Request(const std::string& text) {
    ctl_.AddEvent(-1, "FTP_REQUEST", text);
    if (text == "clear directory") {
        if (ignoreClear_) return;
        for (auto it = files_.begin(); it != files_.end();)
            it = (!it->first.empty() && it->first[0] == '.') ? std::next(it) : files_.erase(it);
        ctl_.AddEvent(-1, "FTP_CLEARED");
        return;
    }
    if (text.rfind("get ", 0) != 0) return;
    // Everything after "get " is the keyword, spaces kept, so "get report batch 1" gives "report
    // batch 1".
    const std::string keyword = text.substr(4);
    auto name = std::find_if(ProductNames().begin(), ProductNames().end(),
                             [&](const ProductName& p) { return keyword == p.keyword; });
    if (name == ProductNames().end()) return;
    ProductionOptions options;
    // Options are copied into the job now; later SetProductionOptions calls leave a started job
    // unchanged.
    if (auto o = options_.find(keyword); o != options_.end()) options = o->second;
    if (options.neverStart) return;
    // A fresh production: an earlier file of the keyword is not the answer.
    const std::string remote = name->remote;
    const std::string mark = "." + remote;
    files_.erase(remote);
    files_.erase(mark);
    Job job;
    job.keyword = keyword;
    job.remote = remote;
    job.options = options;
    // With markAfterListings 0 or less the mark appears at once, before any listing.
    if (options.markAfterListings <= 0) {
        job.marked = true;
        PutLocked(mark, "0");
    }
    // Keyed by mark name, so a second "get" of the same keyword replaces the earlier job and
    // restarts its counts.
    jobs_[mark] = job;
}

// Replaces any file already named `to`. Only a rename from `to` plus ".tmp" onto an upload name or
// "update.img" is taken up: "equation.cfg.tmp" to "equation.cfg" stores the "equation" upload and
// logs FTP_TAKEN, while "x" to "equation.cfg" only logs FTP_RENAMED.
bool SimFileStore::Rename(std::string_view from, std::string_view to) {
    std::lock_guard lock(mu_);
    auto it = files_.find(from);
    if (it == files_.end()) return false;
    SimFile f = std::move(it->second);
    files_.erase(it);
    f.name = std::string(to);
    // Copied first because `f` is moved into files_ on the next line.
    const std::string bytes = f.bytes;
    files_[std::string(to)] = std::move(f);
    ctl_.AddEvent(-1, "FTP_RENAMED", std::string(from) + " " + std::string(to));
    const std::string keyword = KeywordOfUpload(to);
    if ((keyword.empty() && to != kFirmwareImage) || from != std::string(to) + ".tmp") return true;
    if (!keyword.empty()) uploads_[keyword] = bytes;
    ctl_.AddEvent(-1, "FTP_TAKEN", std::string(to) + " " + std::to_string(bytes.size()));
    return true;
}

// Precedence: SetProduct content, then the last upload taken up, then a sample.
std::string SimFileStore::ContentOf(const std::string& keyword, const std::string& remote) const {
    if (auto p = products_.find(keyword); p != products_.end()) return p->second;
    if (auto u = uploads_.find(keyword); u != uploads_.end()) return u->second;
    return SampleOf(keyword, remote);
}

std::string SimFileStore::SampleOf(const std::string& keyword, const std::string& remote) const {
    // The translation and card files are databases; a copy of a template is close enough.
    const std::string db = keyword == "translation" ? configTemplate_ : keyword == "card" ? driverTemplate_ : "";
    // A template that cannot be read or holds fewer than 2 bytes falls back to the text sample.
    if (!db.empty())
        if (auto bytes = ReadWholeFile(db); bytes && bytes->size() >= 2) return *bytes;
    // Remote names containing "log" get 120 lines, others 12.
    const bool log = remote.find("log") != std::string::npos;
    return TextSample(keyword, log ? 120 : 12);
}

// Collects regular files and their mtimes and closes the directory before reading any; entries
// stat cannot examine are skipped. Each file is stored with its disk mtime and remembered in
// loaded_. An unreadable file throws after earlier ones are already loaded.
void SimFileStore::LoadFolder(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) throw SimError("cannot read folder " + dir);
    std::vector<std::pair<std::string, time_t>> names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(name, st.st_mtime);
    }
    closedir(d);
    for (const auto& [name, mtime] : names) {
        auto bytes = ReadWholeFile(dir + "/" + name);
        if (!bytes) throw SimError("cannot read " + dir + "/" + name);
        std::lock_guard lock(mu_);
        PutLocked(name, std::move(*bytes), mtime);
        loaded_.insert(name);
    }
}

// Truncates and writes each file in full; false if any write or flush failed. Files loaded from a
// folder and since removed are unlinked, without affecting the result.
bool SimFileStore::SaveFolder(const std::string& dir) const {
    std::lock_guard lock(mu_);
    bool ok = true;
    for (const auto& [name, f] : files_) {
        std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(f.bytes.data(), std::streamsize(f.bytes.size()));
        ok = ok && bool(out.flush());
    }
    for (const auto& name : loaded_)
        if (!files_.count(name)) unlink((dir + "/" + name).c_str());
    return ok;
}

}  // namespace ferrolyn::sim
