#pragma once
// A simulated controller ready to run: the state (SimController) seeded from
// the template database, and its links (SimServer). A test typically does
//
//   ferrolyn::sim::Simulator sim({.address = "127.0.0.3", .pty = true});
//   sim.Start();
//   sim.Controller().AddFault(ferrolyn::sim::Fault::Refuse(5, "DC *"));
//   ... talk to 127.0.0.3:7734 or sim.PtyPath() ...
//   sim.Controller().Value("system_config", "flow_rate_units");
//
// Stop (or the destructor) closes the links and joins every thread.
#include <memory>
#include <string>

#include "SimController.h"
#include "SimFileServer.h"
#include "SimFileStore.h"
#include "SimServer.h"

namespace ferrolyn::sim {

struct SimulatorOptions {
    std::string address = "127.0.0.2";
    uint16_t port = kCommandPort;
    bool tcp = true;
    bool pty = false;
    int serialBaud = 0;
    // "" takes DefaultTemplatePath(); a missing default template leaves the
    // store empty (see TemplateWarning). An explicit path must exist.
    std::string templatePath;
    bool loadTemplate = true;
    // The FTP file server on the same address (off by default).
    bool ftp = false;
    uint16_t ftpPort = kFileServerPort;
};

class Simulator {
public:
    explicit Simulator(SimulatorOptions options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    void Start();  // throws SimError
    void Stop();
    bool Running() const { return server_->Running(); }

    SimController& Controller() { return *controller_; }
    SimServer& Server() { return *server_; }
    std::string PtyPath() const { return server_->PtyPath(); }
    const std::string& Address() const { return options_.address; }

    // The file area (served when options.ftp is set; seedable either way).
    SimFileStore& FileStore() { return *files_; }
    std::vector<SimFile> Files() const { return files_->Files(); }
    std::optional<std::string> File(std::string_view name) const { return files_->File(name); }
    void SetFile(std::string_view name, std::string_view bytes) { files_->SetFile(name, bytes); }
    void SetProduct(std::string_view keyword, std::string_view bytes) { files_->SetProduct(keyword, bytes); }
    // What the template lacked, or why none was loaded; "" when complete.
    const std::string& TemplateWarning() const { return templateWarning_; }

    // The template database built beside the program in the build tree.
    static std::string DefaultTemplatePath();
    // The driver database template built beside it.
    static std::string DefaultDriverTemplatePath();

private:
    SimulatorOptions options_;
    std::unique_ptr<SimController> controller_;
    std::unique_ptr<SimServer> server_;
    std::unique_ptr<SimFileStore> files_;
    std::unique_ptr<SimFileServer> fileServer_;
    std::string templateWarning_;
};

}  // namespace ferrolyn::sim
