/*
 * Builds the simulated controller, its command links and its file area, and owns all of them. The
 * constructor seeds the controller from a template database and records any problem as a warning
 * instead of failing. Start runs the command server first and then, when configured, the FTP
 * server; Stop shuts them down in the reverse order.
 */
#include "Simulator.h"

#include <sys/stat.h>

namespace ferrolyn::sim {

// The build can set the path through FERROLYN_SIM_TEMPLATE; without it, a bare name is looked up
// relative to the working directory.
std::string Simulator::DefaultTemplatePath() {
#ifdef FERROLYN_SIM_TEMPLATE
    return FERROLYN_SIM_TEMPLATE;
#else
    return "DefaultTW4.dat";
#endif
}

std::string Simulator::DefaultDriverTemplatePath() {
#ifdef FERROLYN_SIM_DRIVER_TEMPLATE
    return FERROLYN_SIM_DRIVER_TEMPLATE;
#else
    return "Default_DriverDB.dat";
#endif
}

Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)), controller_(std::make_unique<SimController>()) {
    if (options_.loadTemplate) {
        std::string path = options_.templatePath.empty() ? DefaultTemplatePath() : options_.templatePath;
        struct stat st {};
        // Only a missing default template is tolerated with a warning. An explicit path always
        // goes to LoadTemplate, whose returned text becomes the warning.
        if (options_.templatePath.empty() && stat(path.c_str(), &st) != 0)
            templateWarning_ = "no template at " + path;
        else
            templateWarning_ = controller_->LoadTemplate(path);
    }
    SimServerOptions so;
    so.address = options_.address;
    so.port = options_.port;
    so.tcp = options_.tcp;
    so.pty = options_.pty;
    so.serialBaud = options_.serialBaud;
    server_ = std::make_unique<SimServer>(*controller_, so);
    files_ = std::make_unique<SimFileStore>(*controller_);
    // The sample databases always come from the default paths, even when options name another
    // template.
    files_->SetSampleDatabases(DefaultTemplatePath(), DefaultDriverTemplatePath());
    if (options_.ftp)
        fileServer_ = std::make_unique<SimFileServer>(*controller_, *files_,
                                                      SimFileServerOptions{options_.address, options_.ftpPort});
}

Simulator::~Simulator() { Stop(); }

void Simulator::Start() {
    server_->Start();
    if (!fileServer_) return;
    try {
        fileServer_->Start();
    } catch (...) {
        server_->Stop();
        throw;
    }
}

void Simulator::Stop() {
    if (fileServer_) fileServer_->Stop();
    server_->Stop();
}

}  // namespace ferrolyn::sim
