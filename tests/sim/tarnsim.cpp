// tarnsim: the simulated controller as a process, for end-to-end runs.
//
//   tarnsim --bind 127.0.0.N [--port P] [--pty] [--no-tcp] [--scenario FILE]
//           [--template FILE] [--baud N] [--store FILE] [--transcript FILE]
//           [--ftp] [--ftp-port P] [--ftp-root DIR]
//
// With --pty the slave path is printed on the first line; then a line
// "listening ADDRESS:PORT", and with the file server "ftp ADDRESS:PORT"
// (--ftp: port 21; --ftp-root seeds its files from DIR and writes them back
// at exit). On SIGTERM, SIGINT or SIGHUP the links close
// and the store and the transcript are written (default
// tarnsim-ADDRESS.store and tarnsim-ADDRESS.transcript in the current folder).
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "SimScenario.h"
#include "Simulator.h"

using namespace ferrolyn::sim;

namespace {

int Usage() {
    std::cerr << "usage: tarnsim --bind 127.0.0.N [--port P] [--pty] [--no-tcp] [--scenario FILE]\n"
                 "               [--template FILE] [--baud N] [--store FILE] [--transcript FILE]\n"
                 "               [--ftp] [--ftp-port P] [--ftp-root DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SimulatorOptions opt;
    opt.address.clear();
    std::string scenario, storePath, transcriptPath, ftpRoot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw SimError(a + " needs a value");
            return argv[++i];
        };
        try {
            if (a == "--bind") opt.address = value();
            else if (a == "--port") opt.port = static_cast<uint16_t>(std::stoi(value()));
            else if (a == "--pty") opt.pty = true;
            else if (a == "--no-tcp") opt.tcp = false;
            else if (a == "--scenario") scenario = value();
            else if (a == "--template") opt.templatePath = value();
            else if (a == "--baud") opt.serialBaud = std::stoi(value());
            else if (a == "--store") storePath = value();
            else if (a == "--transcript") transcriptPath = value();
            else if (a == "--ftp") opt.ftp = true;
            else if (a == "--ftp-port") { opt.ftp = true; opt.ftpPort = static_cast<uint16_t>(std::stoi(value())); }
            else if (a == "--ftp-root") { opt.ftp = true; ftpRoot = value(); }
            else return Usage();
        } catch (const std::exception& e) {
            std::cerr << "tarnsim: " << e.what() << '\n';
            return Usage();
        }
    }
    if (opt.address.empty()) return Usage();
    if (storePath.empty()) storePath = "tarnsim-" + opt.address + ".store";
    if (transcriptPath.empty()) transcriptPath = "tarnsim-" + opt.address + ".transcript";

    // Signals are taken by sigwait below, never by the link threads.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    try {
        Simulator sim(opt);
        if (!sim.TemplateWarning().empty()) std::cerr << "tarnsim: template: " << sim.TemplateWarning() << '\n';
        if (!scenario.empty()) {
            std::ifstream in(scenario);
            if (!in) throw SimError("cannot read scenario " + scenario);
            ScenarioSettings s = ApplyScenario(sim.Controller(), in, &sim.FileStore());
            if (s.serialBaud > 0 && opt.serialBaud == 0) sim.Server().SetSerialBaud(s.serialBaud);
        }
        if (!ftpRoot.empty()) sim.FileStore().LoadFolder(ftpRoot);
        sim.Start();
        if (opt.pty) std::cout << sim.PtyPath() << '\n';
        if (opt.tcp) std::cout << "listening " << opt.address << ':' << opt.port << '\n';
        if (opt.ftp) std::cout << "ftp " << opt.address << ':' << opt.ftpPort << '\n';
        std::cout.flush();
        int sig = 0;
        sigwait(&sigs, &sig);
        sim.Stop();
        std::ofstream store(storePath);
        sim.Controller().WriteStore(store);
        std::ofstream transcript(transcriptPath);
        sim.Controller().WriteTranscript(transcript);
        if (!ftpRoot.empty() && !sim.FileStore().SaveFolder(ftpRoot)) {
            std::cerr << "tarnsim: cannot write the files back into " << ftpRoot << '\n';
            return 1;
        }
        if (!store || !transcript) {
            std::cerr << "tarnsim: cannot write " << storePath << " or " << transcriptPath << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "tarnsim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
