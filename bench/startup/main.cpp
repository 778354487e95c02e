// Start-up as a user meets it, next to a minimal wx program that shows a
// frame with a ribbon, in the same run and in turn:
//  - time from exec until the main window is up and the event loop runs
//    (the default database open and the dictionaries built), then closed:
//    "ferrolyn -silent -close" against the minimal program, which closes
//    its frame from the event loop the same way;
//  - the same with a full configuration loaded and saved on the way
//    ("-load site.TW4 -save copy.TW4 -close");
//  - the peak resident memory of each.
// Both run as child processes in a sandbox (own home, profile with
// AutoConnect off, a working folder holding the templates) under the bench's
// display: run it with xvfb-run.
//
//   bench_startup [pairs, default 5]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Paired.h"

namespace fs = std::filesystem;

namespace {

struct Run {
    double seconds = 0;
    double peakMb = 0;
};

class Sandbox {
public:
    Sandbox() {
        char tmpl[] = "/tmp/ferrolyn-bench-start-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        root_ = tmpl;
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "config/Pellmor/Ferrolyn");
        for (const char* name : {"DefaultTW4.dat", "Default_DriverDB.dat"})
            fs::copy_file(fs::path(FERROLYN_BINARY_DIR) / name, root_ / "work" / name);
        // A full configuration: the template's every parameter.
        fs::copy_file(root_ / "work/DefaultTW4.dat", root_ / "work/site.TW4");
        // The template's controller address is not a loopback one.
        std::ofstream(root_ / "config/Pellmor/Ferrolyn/settings.ini") << "[General]\nAutoConnect=0\n";
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Runs `argv` in the working folder; its wall time and peak memory.
    Run Spawn(const std::vector<std::string>& args) const {
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork");
        if (pid == 0) {
            const std::string home = root_.string();
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
            ::setenv("XDG_DATA_DIRS", (home + "/none:/usr/share").c_str(), 1);
            if (::chdir((home + "/work").c_str()) != 0) _exit(126);
            std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
            (void)quiet;
            std::vector<char*> argv;
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4");
        Run r;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.peakMb = usage.ru_maxrss / 1024.0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error(args[0] + " ended with status " + std::to_string(status));
        return r;
    }

private:
    fs::path root_;
};

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    try {
        Sandbox box;
        const std::vector<std::string> idle{FERROLYN_PATH, "-silent", "-close"};
        const std::vector<std::string> full{FERROLYN_PATH, "-silent", "-load", "site.TW4", "-save", "copy.TW4",
                                            "-close"};
        const std::vector<std::string> minimal{MINIMAL_PATH};
        // Warm the file cache for both.
        box.Spawn(idle);
        box.Spawn(minimal);

        std::vector<double> idleMb, fullMb, minimalMb;
        const bench::Paired toIdle = bench::Interleave(
            pairs,
            [&] {
                const Run r = box.Spawn(idle);
                idleMb.push_back(r.peakMb);
                return r.seconds;
            },
            [&] {
                const Run r = box.Spawn(minimal);
                minimalMb.push_back(r.peakMb);
                return r.seconds;
            });
        const bench::Paired toFull = bench::Interleave(
            pairs,
            [&] {
                const Run r = box.Spawn(full);
                fullMb.push_back(r.peakMb);
                return r.seconds;
            },
            [&] {
                const Run r = box.Spawn(minimal);
                minimalMb.push_back(r.peakMb);
                return r.seconds;
            });

        const double minMb = bench::Paired::Median(minimalMb);
        const double openMb = bench::Paired::Median(fullMb);
        const double memoryLimit = 1.5 * minMb + 40;
        std::printf("start-up, %d pairs each, child processes under this display (medians)\n", pairs);
        std::printf("  to idle and closed   : ferrolyn %7.3f s  minimal ribbon program %7.3f s  ratio %.3f  (target <= 1.5)\n",
                    toIdle.Tool(), toIdle.Baseline(), toIdle.Ratio());
        std::printf("  full configuration   : ferrolyn %7.3f s  (load, save, close)  minimal %7.3f s  ratio %.3f\n",
                    toFull.Tool(), toFull.Baseline(), toFull.Ratio());
        std::printf("  peak memory          : ferrolyn idle %.1f MB, with the configuration %.1f MB; minimal %.1f MB\n",
                    bench::Paired::Median(idleMb), openMb, minMb);
        std::printf("  memory limit         : 1.5 x minimal + 40 MB = %.1f MB  (%s)\n", memoryLimit,
                    openMb <= memoryLimit ? "within" : "over");
        bench::Row("start-up to idle", bench::Fixed(toIdle.Tool(), "s"), bench::Fixed(toIdle.Baseline(), "s"),
                   toIdle.Ratio(), 1.5);
        bench::Row("start, load, save, close", bench::Fixed(toFull.Tool(), "s"), bench::Fixed(toFull.Baseline(), "s"),
                   toFull.Ratio(), 0);
        // The memory figure's target is the ratio of the limit to the minimal program.
        bench::Row("peak memory, configuration open", bench::Fixed(openMb, "MB", 1), bench::Fixed(minMb, "MB", 1),
                   openMb / minMb, memoryLimit / minMb);
        bench::PrintRatio(toIdle.Ratio());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
