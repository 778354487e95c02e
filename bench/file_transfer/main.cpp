// 32 MiB pulled and pushed through FilePull / FilePush against the simulated
// controller's file server, next to a minimal libcurl client that does the
// same required work: the same commands in the same 1400-byte pieces to the
// same server in the same run, for a push the copy staged in the data
// folder (flushed and renamed into place, as the program makes every file)
// that is sent and then removed, and for a pull the file written under
// another name, flushed and renamed into place. Each side runs in mirrored
// rounds (bench::MirroredRound), each pass after a sync. The workers run with every check of
// the program in place: the stall and Cancel tests after each pump and in
// the data callbacks, the listed length and the caps. Prints the times and
// "ratio X" (worker time over raw time) for each.
//
//   bench_file_transfer [--mib N] [--address 127.0.0.N] [--port P]
//
// Run it inside `unshare -n` with loopback up, or on a free loopback address.
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "sim/Simulator.h"
#include "support/Paired.h"
#include "transfer/FilePull.h"
#include "transfer/FilePush.h"

using namespace ferrolyn;
namespace fs = std::filesystem;

namespace {

using Steady = std::chrono::steady_clock;

double Seconds(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// What the workers report to: nothing, as fast as possible.
class SilentDialog : public ITransferDialog {
public:
    void SetStatus(const std::string&) override {}
    void SetProgress(int) override {}
    void PumpMessages() override {}
    bool CancelRequested() const override { return false; }
    void SetCancellable(bool) override {}
    void EnableControls(bool) override {}
    void EnableStart(bool) override {}
    void SetPath(const std::string&) override {}
    int Message(const std::string& text, unsigned) override {
        if (text != "File transfer complete.") std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDOK;
    }
    int ChooseReportSlot() override { return -1; }
    void OpenPulled(ferrolyn::TransferKind, const std::string&) override {}
};

struct RawClient {
    std::string base;
    FILE* file = nullptr;

    static size_t Write(char* d, size_t s, size_t n, void* self) {
        return std::fwrite(d, 1, s * n, static_cast<RawClient*>(self)->file);
    }
    static size_t Read(char* d, size_t s, size_t n, void* self) {
        return std::fread(d, 1, std::min<size_t>(1400, s * n), static_cast<RawClient*>(self)->file);
    }
    CURL* Handle(const std::string& path) {
        CURL* e = curl_easy_init();
        curl_easy_setopt(e, CURLOPT_URL, (base + path).c_str());
        curl_easy_setopt(e, CURLOPT_USERPWD, "ftpuser:5093Brenta");
        curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(e, CURLOPT_FTP_USE_EPRT, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 1400L);
        curl_easy_setopt(e, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        return e;
    }
    // The file as the program must leave it: made new under another name
    // (never through what lies at the name), written, flushed to disk,
    // renamed into place, its folder flushed.
    bool Pull(const std::string& remote, const std::string& local) {
        const std::string building = local + ".building";
        std::error_code ec;
        fs::remove(building, ec);
        file = std::fopen(building.c_str(), "wbxe");
        if (!file) return false;
        CURL* e = Handle(remote);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Write);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        bool ok = curl_easy_perform(e) == CURLE_OK;
        curl_easy_cleanup(e);
        ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0 && ok;
        ok = std::fclose(file) == 0 && ok;
        if (!ok || ::rename(building.c_str(), local.c_str()) != 0) return false;
        SyncFolderOf(local);
        return true;
    }
    static void SyncFolderOf(const std::string& path) {
        const int folder = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    // The copy staged as every file the program makes is: written under
    // another name, flushed to disk, renamed into place, its folder flushed.
    static bool Stage(const std::string& local, const std::string& staged) {
        const std::string building = staged + ".building";
        std::error_code ec;
        fs::copy_file(local, building, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
        const int fd = ::open(building.c_str(), O_RDONLY | O_CLOEXEC);
        const bool flushed = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!flushed || ::rename(building.c_str(), staged.c_str()) != 0) return false;
        SyncFolderOf(staged);
        return true;
    }
    bool Push(const std::string& local, const std::string& staged, const std::string& remote) {
        std::error_code ec;
        if (!Stage(local, staged)) return false;
        file = std::fopen(staged.c_str(), "rb");
        CURL* e = Handle(remote + ".tmp");
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, Read);
        curl_easy_setopt(e, CURLOPT_READDATA, this);
        curl_slist* quote = curl_slist_append(nullptr, ("RNFR " + remote + ".tmp").c_str());
        quote = curl_slist_append(quote, ("RNTO " + remote).c_str());
        curl_easy_setopt(e, CURLOPT_POSTQUOTE, quote);
        const bool ok = curl_easy_perform(e) == CURLE_OK;
        curl_easy_cleanup(e);
        curl_slist_free_all(quote);
        std::fclose(file);
        fs::remove(staged, ec);
        return ok;
    }
};

}  // namespace

int main(int argc, char** argv) {
    size_t mib = 32;
    std::string address = "127.0.0.61";
    unsigned port = 2121;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--mib")) mib = std::stoul(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--address")) address = argv[i + 1];
        else if (!std::strcmp(argv[i], "--port")) port = unsigned(std::stoul(argv[i + 1]));
    }
    FtpClient::GlobalInit();
    sim::SimulatorOptions o;
    o.address = address;
    o.ftp = true;
    o.ftpPort = uint16_t(port);
    o.loadTemplate = false;
    sim::Simulator simulator(o);
    simulator.Start();
    simulator.Controller().SetTranscriptLimit(10000);

    const fs::path dir = fs::temp_directory_path() / ("bench-file-transfer-" + std::to_string(getpid()));
    fs::create_directories(dir / "data");
    std::string payload(mib << 20, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = char((i * 2654435761u) >> 24);
    const std::string source = (dir / "cards.tw4ddb").string();
    std::ofstream(source, std::ios::binary) << payload;

    FakeClock clock;
    SilentDialog dialog;
    // Cancel is asked after every pump, as the dialog's is.
    FtpClient ftp(address, port, clock, [&dialog] { return dialog.CancelRequested(); });
    if (!ftp.Connect()) {
        std::fprintf(stderr, "connect: %s\n", ftp.LastError().c_str());
        return 1;
    }
    TransferContext ctx{ftp, dialog, clock, (dir / "data").string() + "/", nullptr};
    RawClient raw{"ftp://" + address + ":" + std::to_string(port) + "/"};

    // Seven mirrored rounds of each (tool, raw, raw, tool; every other round
    // raw first); the median of the rounds' ratios counts, as the machine is
    // shared and single runs are noisy. Each pass starts with nothing
    // waiting to be written: a flush on this file system also writes what
    // other files left in memory (the other side's 32 MiB), which would fall
    // on whichever side flushed first.
    constexpr int kRounds = 7;
    bench::Paired pushes, pulls;
    bool pushed = true, rawPushed = true, pulled = true, rawPulled = true;
    simulator.SetProduct("event log", payload);
    simulator.FileStore().SetProductionOptions("event log", sim::ProductionOptions{.changingReads = 0});
    const std::string pulledPath = (dir / "events.txt").string();
    const std::string rawPulledPath = (dir / "raw.txt").string();
    const auto timed = [](bool& ok, const auto& pass) {
        ::sync();
        const auto start = Steady::now();
        ok = pass() && ok;
        return Seconds(start, Steady::now());
    };
    // Push: the whole worker against the raw staging copy, upload and rename.
    const auto push = [&] {
        return timed(pushed, [&] { return FilePush(ctx, TransferKind::DriverDatabase, source, nullptr).Run().completed; });
    };
    const auto rawPush = [&] {
        return timed(rawPushed,
                     [&] { return raw.Push(source, (dir / "data" / "raw.tw4ddb").string(), "newddb.tw4ddb"); });
    };
    // Pull: from the worker's RETR of the produced file to the file in
    // place (the request and the polling before are the controller's time).
    const auto pull = [&] {
        fs::remove(pulledPath);
        ::sync();
        pulled = FilePull(ctx, TransferKind::EventLog, pulledPath, true).Run().completed && pulled;
        const int64_t end = simulator.Controller().NowMs();
        int64_t retr = -1;
        for (const auto& e : simulator.Controller().Transcript())
            if (e.link == sim::LinkKind::Ftp && e.dir == sim::Direction::In && e.text == "RETR event_log.txt")
                retr = e.timeMs;
        if (retr < 0) pulled = false;
        return retr < 0 ? 0.0 : double(end - retr) / 1000.0;
    };
    const auto rawPull = [&] {
        fs::remove(rawPulledPath);
        return timed(rawPulled, [&] { return raw.Pull("event_log.txt", rawPulledPath); });
    };
    for (int round = 0; round < kRounds; ++round) {
        bench::MirroredRound(pushes, round, push, rawPush);
        bench::MirroredRound(pulls, round, pull, rawPull);
    }

    const bool same = fs::file_size(pulledPath) == payload.size() && fs::file_size(rawPulledPath) == payload.size() &&
                      simulator.File("newddb.tw4ddb") == payload;
    const double pushTime = pushes.Tool(), rawPushTime = pushes.Baseline(), pullTime = pulls.Tool(),
                 rawPullTime = pulls.Baseline();
    std::printf("file transfer: %zu MiB over %s:%u, 1400-byte pieces, %d mirrored rounds each with raw libcurl (medians)\n",
                mib, address.c_str(), port, kRounds);
    std::printf("push: FilePush %.3f s, raw libcurl %.3f s, ratio %.2f%s\n", pushTime, rawPushTime, pushes.Ratio(),
                pushed && rawPushed ? "" : " (FAILED)");
    std::printf("pull: FilePull %.3f s (RETR to file in place), raw libcurl %.3f s (to file in place), ratio %.2f%s\n",
                pullTime, rawPullTime,
                pulls.Ratio(), pulled && rawPulled ? "" : " (FAILED)");
    std::printf("bytes intact: %s\n", same ? "yes" : "NO");
    bench::Row("file push, FTP", bench::Fixed(pushTime, "s"), bench::Fixed(rawPushTime, "s"), pushes.Ratio(), 0);
    bench::Row("file pull, FTP", bench::Fixed(pullTime, "s"), bench::Fixed(rawPullTime, "s"), pulls.Ratio(), 1.20);
    bench::PrintRatio(std::max(pushes.Ratio(), pulls.Ratio()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    return pushed && pulled && rawPushed && rawPulled && same ? 0 : 1;
}
