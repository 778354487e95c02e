#include "platform/ui/WxProfile.h"

#include <wx/fileconf.h>
#include <wx/filename.h>

#include "platform/DataFolders.h"
#include "platform/ui/WxText.h"

namespace ferrolyn {

std::string WxProfile::DefaultPath() {
    std::string base = UserConfigHome();
    if (base.empty()) base = "/tmp";
    return base + "/Pellmor/Ferrolyn/settings.ini";
}

WxProfile::WxProfile(const std::string& path) {
    const std::string file = path.empty() ? DefaultPath() : path;
    wxFileName::Mkdir(wxFileName(ToWx(file)).GetPath(), 0755, wxPATH_MKDIR_FULL);
    config_ = std::make_unique<wxFileConfig>("Ferrolyn", "Pellmor", ToWx(file), wxEmptyString,
                                             wxCONFIG_USE_LOCAL_FILE);
}

WxProfile::~WxProfile() {
    if (config_) config_->Flush();
}

std::optional<std::string> WxProfile::ReadString(const std::string& section, const std::string& key) const {
    wxString value;
    if (!config_->Read("/" + ToWx(section) + "/" + ToWx(key), &value)) return std::nullopt;
    return ToUtf8(value);
}

void WxProfile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    config_->Write("/" + ToWx(section) + "/" + ToWx(key), ToWx(value));
    config_->Flush();
}

void WxProfile::Flush() { config_->Flush(); }

}  // namespace ferrolyn
