#include "document/DefaultData.h"

#include <filesystem>

#include "model/CSqlStatement.h"
#include "model/Param.h"
#include "shell/Help.h"
#include "shell/Messages.h"
#include "shell/Startup.h"

namespace ferrolyn {

DefaultData::DefaultData(Clock& clock) : ports_(clock) {}

DefaultData::~DefaultData() = default;

bool DefaultData::OpenDefaultDatabase() {
    const std::string path = DataFolderPath + "DefaultTW4.dat";
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!db_) {
            auto db = std::make_unique<CDbSQLite>(ShowStepFailure);
            std::error_code ec;
            // Open would create a missing file: only an existing one will do.
            if (std::filesystem::is_regular_file(path, ec) && db->Open(path)) db_ = std::move(db);
        }
        if (!db_) continue;
        try {
            auto check = db_->CreateStatement("SELECT tarn4_revision FROM core_revisions;");
            check->NextRow();
            return true;
        } catch (const SqlPrepareError&) {
            db_.reset();
        }
    }
    ShowPlainMessage("Ferrolyn is unable to communicate with its default files and will shutdown now.");
    return false;
}

bool DefaultData::BuildDictionaries() {
    if (!db_) return false;
    // A dictionary statement that cannot be prepared is shown and ends the
    // start-up: nothing can be edited without the dictionary.
    const std::string error = BuildStartupDictionary(dictionary_, *db_);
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
