#pragma once
// The e2e runs' sandbox: a temporary home, profile and data folder, a working
// folder with the templates, and a run of the real program (with tarnsim when
// an address is given) inside a network namespace that has only loopback.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace e2e {

namespace fs = std::filesystem;


inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline bool NamespaceAllowed() { return std::system("unshare -n true >/dev/null 2>&1") == 0; }
// Why a run is skipped where NamespaceAllowed is false.
inline constexpr const char* kNoNamespace =
    "unshare -n is not permitted here (run as root): skipped so that the program never dials its default address "
    "outside a private network";

// A temporary home, profile, data folder and a working folder that holds the templates.
struct Sandbox {
    fs::path root;
    Sandbox() {
        char tmpl[] = "/tmp/ferrolyn-e2e-XXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root / "work");
        for (const char* name : {"DefaultTW4.dat", "Default_DriverDB.dat"})
            fs::copy_file(fs::path(FERROLYN_BINARY_DIR) / name, root / "work" / name);
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Runs the program with `args` inside a fresh network namespace, with
    // the simulator on `address` when one is given. Returns the program's
    // exit status (-1 when the run itself failed).
    // Shell lines run just before the program (ulimit and the like).
    std::string limits;
    // How long a run may take before it is ended (as a hung run would be).
    std::string timeout = "timeout 120";
    // Where the program's standard streams go ("stdout.txt" and "stderr.txt" in the sandbox).
    std::string streams = "> \"$HOME/stdout.txt\" 2> \"$HOME/stderr.txt\"";
    // What the program runs under: a display of its own, or none at all.
    std::string display = "xvfb-run -a -f \"$HOME/Xauthority\"";
    static constexpr const char* kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY";
    // COM n of the options is the simulator's pseudo-terminal when n > 0:
    // the simulator makes the line, so the options name it only once it runs.
    int simComPort = 0;

    int Run(const std::string& args, const std::string& address, const std::string& simArgs = {}) {
        const fs::path script = root / "run.sh";
        std::ofstream s(script);
        s << "set -u\n"
             "ip link set lo up || exit 90\n"
             "export HOME='" << root.string() << "'\n"
             "export XDG_CONFIG_HOME=\"$HOME/config\" XDG_DATA_HOME=\"$HOME/data\" XDG_DATA_DIRS=\"$HOME/none:/usr/share\"\n"
             // A run's channel for files handed over stays in the sandbox.
             "export XDG_RUNTIME_DIR=\"$HOME\"\n"
             "SIM=\n";
        if (!address.empty()) {
            s << "'" << TARNSIM_PATH << "' --bind " << address << (simComPort > 0 ? " --pty " : " ") << simArgs
              << " --store \"$HOME/sim.store\" --transcript "
              << "\"$HOME/sim.transcript\" > \"$HOME/sim.out\" 2> \"$HOME/sim.err\" &\n"
                 "SIM=$!\n"
                 "for i in $(seq 1 100); do grep -q listening \"$HOME/sim.out\" && break; sleep 0.1; done\n"
                 "grep -q listening \"$HOME/sim.out\" || exit 91\n";
            if (simComPort > 0) {
                // The line's path is the simulator's first line.
                s << "PTY=$(head -n 1 \"$HOME/sim.out\")\n"
                     "[ -c \"$PTY\" ] || { kill -TERM $SIM; exit 92; }\n"
                     "mkdir -p \"$XDG_CONFIG_HOME/Pellmor/Ferrolyn\"\n"
                     "printf '\\n[COM%d]\\nDevice=%s\\n' "
                  << simComPort << " \"$PTY\" >> \"$XDG_CONFIG_HOME/Pellmor/Ferrolyn/settings.ini\"\n";
            }
        }
        // The X authority file lives in the sandbox: xvfb-run's own temporary
        // folder sometimes fails its clean-up on a loaded machine, which turns
        // a passing run into exit status 5 and a line on standard error.
        s << "cd \"$HOME/work\"\n"
          << limits << "\n"
          << timeout << " " << display << " '" << FERROLYN_BINARY_DIR << "/ferrolyn' " << args
          << " " << streams << "\n"
             "echo $? > \"$HOME/rc\"\n"
             "if [ -n \"$SIM\" ]; then kill -TERM $SIM; wait $SIM; fi\n"
             "exit 0\n";
        s.close();
        const int status = std::system(("unshare -n sh '" + script.string() + "'").c_str());
        if (status != 0) return -1;
        std::string rc = ReadFile(root / "rc");
        return rc.empty() ? -1 : std::stoi(rc);
    }

    // A GLib or GTK message on standard error is a defect of the run.
    std::string Stderr() const { return ReadFile(root / "stderr.txt"); }

    std::string Query(const std::string& file, const std::string& sql) {
        const std::string command = "sqlite3 '" + (root / "work" / file).string() + "' \"" + sql + "\"";
        std::FILE* p = popen(command.c_str(), "r");
        if (!p) return {};
        std::string out;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // A silent load of a file in the work folder that the program must
    // refuse: it ends within 10 s with a failure status (never a signal's or
    // the time-out's), says `says` and writes nothing to standard error.
    void ExpectLoadRefused(const std::string& file, const std::string& says) {
        const auto started = std::chrono::steady_clock::now();
        const int rc = Run("-silent -load " + file + " -close", "");
        const auto took = std::chrono::steady_clock::now() - started;
        const std::string out = ReadFile(root / "stdout.txt");
        EXPECT_GT(rc, 0) << out;
        EXPECT_LT(rc, 124) << out;
        EXPECT_NE(out.find(says), std::string::npos) << out;
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_EQ(Stderr(), "");
    }
};


}  // namespace e2e
