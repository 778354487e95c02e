#include "Simulator.h"

#include <sys/stat.h>

namespace ferrolyn::sim {

std::string Simulator::DefaultTemplatePath() {
#ifdef FERROLYN_SIM_TEMPLATE
    return FERROLYN_SIM_TEMPLATE;
#else
    return "DefaultTW4.dat";
#endif
}

Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)), controller_(std::make_unique<SimController>()) {
    if (options_.loadTemplate) {
        std::string path = options_.templatePath.empty() ? DefaultTemplatePath() : options_.templatePath;
        struct stat st {};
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
}

Simulator::~Simulator() { Stop(); }

void Simulator::Start() { server_->Start(); }

void Simulator::Stop() { server_->Stop(); }

}  // namespace ferrolyn::sim
