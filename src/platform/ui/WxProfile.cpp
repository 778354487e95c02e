#include "platform/ui/WxProfile.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/DataFolders.h"
#include "platform/FileBytes.h"
#include "platform/TempFile.h"
#include "platform/TrustedFolder.h"
#include "platform/ui/WxText.h"

namespace ferrolyn {

namespace {

// Far beyond any option file the program writes.
constexpr size_t kMaxSettingsBytes = 4 << 20;

// "NAME" and six letters and digits: the temporary files that earlier
// versions wrote the options through and left behind when killed.
void RemoveOldTempFiles(const std::string& file) {
    const std::string name = FileNameOf(file);
    RemoveStaleFiles(
        FolderOf(file),
        [&](std::string_view entry) {
            return entry.substr(0, name.size()) == name && EndsInTempLetters(entry.substr(name.size()));
        },
        TempFile::kStaleSeconds);
}

}  // namespace

std::string WxProfile::DefaultPath() {
    // Never a shared folder: another user could have made it, and a link
    // there would take the options wherever that user chose.
    const std::string base = UserConfigHome();
    return base.empty() ? std::string() : base + "/Pellmor/Ferrolyn/settings.ini";
}

WxProfile::WxProfile(const std::string& path, TempFile::StepHook stepHook)
    : path_(path.empty() ? DefaultPath() : path), stepHook_(std::move(stepHook)) {
    if (path.empty() && !path_.empty()) {
        // The options steer where files go and what is sent: a folder another
        // user could have written (the superuser started with that user's
        // HOME) is not obeyed. Missing levels are made closed to others.
        const TrustedFolder folder = OpenTrustedFolder(FolderOf(path_), true);
        if (folder.untrusted) {
            passedOver_ = "The options folder " + FolderOf(path_) + " was passed over: " + folder.refusal +
                          ". The options are kept for this run only.";
            path_.clear();
        }
    }
    if (RunOnly()) {
        wxMemoryInputStream nothing("", 0);
        config_ = std::make_unique<wxFileConfig>(nothing);
        return;
    }
    if (!path.empty()) wxFileName::Mkdir(wxFileName(ToWx(path_)).GetPath(), 0755, wxPATH_MKDIR_FULL);
    // Leftovers of runs that were killed while writing the options.
    RemoveStaleTempFiles(path_, TempFile::kStaleSeconds);
    RemoveOldTempFiles(path_);
    // The options are read here and written by Save alone: the configuration
    // object never writes a file of its own.
    std::vector<uint8_t> bytes;
    ReadFileBytes(path_, kMaxSettingsBytes, bytes);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    config_ = std::make_unique<wxFileConfig>(in);
}

WxProfile::~WxProfile() = default;

std::optional<std::string> WxProfile::ReadString(const std::string& section, const std::string& key) const {
    wxString value;
    if (!config_->Read("/" + ToWx(section) + "/" + ToWx(key), &value)) return std::nullopt;
    return ToUtf8(value);
}

void WxProfile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    config_->Write("/" + ToWx(section) + "/" + ToWx(key), ToWx(value));
    unsaved_ = true;
    Save();
}

void WxProfile::Flush() {
    if (unsaved_) Save();
}

void WxProfile::Save() {
    if (RunOnly()) {
        unsaved_ = false;
        return;
    }
    // Whole or not at all: a new file beside the old one, flushed, then
    // renamed over it, so a kill at any moment keeps every option.
    wxMemoryOutputStream out;
    if (!config_->Save(out, wxConvUTF8)) return;
    std::vector<char> bytes(out.GetSize());
    if (!bytes.empty()) out.CopyTo(bytes.data(), bytes.size());
    std::string error;
    if (ReplaceFileWithBytes(path_, bytes.data(), bytes.size(), error, stepHook_)) {
        unsaved_ = false;
    } else if (!failureSaid_) {
        // Once a run: every later change of an option fails the same way.
        failureSaid_ = true;
        wxLogError("%s", ToWx("The options were not saved: " + error));
    }
}

}  // namespace ferrolyn
