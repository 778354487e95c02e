#include "document/DefaultData.h"

#include "model/CSqlStatement.h"
#include "model/Param.h"
#include "base/Help.h"
#include "base/Messages.h"
#include "base/Startup.h"

namespace ferrolyn {

DefaultData::DefaultData(Clock& clock, const Profile& profile) : ports_(clock, profile) {}

DefaultData::~DefaultData() {
    // A start-up that ended early still lets the build finish before the
    // database goes.
    if (pending_.valid()) pending_.wait();
}

bool DefaultData::OpenDefaultDatabase() {
    const std::string path = TemplateOpenPath(kConfigTemplateName);
    path_ = path;
    std::string refusal;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!db_) {
            auto db = std::make_unique<CDbSQLite>();
            // Only read: a connection that may write applies what a journal
            // beside the template holds, opening and deleting whatever file
            // that journal names.
            if (db->OpenReadOnly(path)) db_ = std::move(db);
            else refusal = db->Refusal();
        }
        if (!db_) continue;
        try {
            auto check = db_->CreateStatement("SELECT tarn4_revision FROM core_revisions;");
            check->NextRow();
            return true;
        } catch (const SqlError&) {
            db_.reset();
        }
    }
    ShowPlainMessage("Ferrolyn is unable to communicate with its default files and will shutdown now.\n\n" +
                     (refusal.empty() ? TemplateShownPath(kConfigTemplateName) : refusal));
    return false;
}

DefaultData::DictionaryBuild DefaultData::BuildAside(const std::string& path) {
    DictionaryBuild build;
    {
        CDbSQLite db;
        if (db.OpenReadOnly(path)) {
            build.opened = true;
            build.error = BuildStartupDictionary(build.dictionary, db);
        }
    }
    return build;
}

void DefaultData::StartDictionaries() {
    // Reading the dictionaries takes about as long as building the main
    // window, so the two run side by side.
    if (db_ && !pending_.valid()) pending_ = std::async(std::launch::async, BuildAside, path_);
}

bool DefaultData::BuildDictionaries() {
    if (!db_) return false;
    if (pending_.valid()) {
        DictionaryBuild build = pending_.get();
        if (build.opened) {
            if (build.error.empty()) dictionary_ = std::move(build.dictionary);
            return EndBuild(std::move(build.error));
        }
        // The file would not open a second time: build on the open one.
    }
    return EndBuild(BuildStartupDictionary(dictionary_, *db_));
}

bool DefaultData::EndBuild(std::string error) {
    // A dictionary statement that cannot be prepared is shown and ends the
    // start-up: nothing can be edited without the dictionary.
    if (error.empty()) return true;
    ShowPlainMessage(error);
    return false;
}

std::string DefaultData::HelpTopicOf(const CParam* param) const {
    if (!param) return {};
    const auto& names = dictionary_.ColumnNameMap();
    auto it = names.find(ParamIdColumnKey(param->GetParamId(0)));
    return it == names.end() ? std::string() : HelpTopicFromColumnName(it->second);
}

}  // namespace ferrolyn
