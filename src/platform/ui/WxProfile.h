#pragma once
// The per-user option file: $XDG_CONFIG_HOME/Pellmor/Ferrolyn/settings.ini.
#include <memory>
#include <string>

#include "platform/Profile.h"
#include "platform/TempFile.h"

class wxFileConfig;

namespace ferrolyn {

class WxProfile : public Profile {
public:
    // path empty: the default location. With no default location (no home
    // folder is known), or one in a folder that the user and the superuser
    // are not alone to write, the options are kept for the run only: nothing
    // is read or written, and RunOnly() says so. The hook (tests) is handed to
    // every write of the file (TempFile's step hook).
    explicit WxProfile(const std::string& path = {}, TempFile::StepHook stepHook = {});
    ~WxProfile() override;
    std::optional<std::string> ReadString(const std::string& section, const std::string& key) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void Flush() override;
    // <config home>/Pellmor/Ferrolyn/settings.ini; empty when no home
    // folder is known.
    static std::string DefaultPath();
    bool RunOnly() const { return path_.empty(); }
    // Why the options folder was not used (the folder and who else may
    // write it); empty when it was, or when no home folder is known.
    const std::string& PassedOver() const { return passedOver_; }

private:
    void Save();

    std::string path_;
    std::string passedOver_;
    bool unsaved_ = false;
    bool failureSaid_ = false;
    TempFile::StepHook stepHook_;
    std::unique_ptr<wxFileConfig> config_;
};

}  // namespace ferrolyn
