#pragma once
// The program's default database (the data folder's template), its data
// and column dictionaries and the serial ports that every configuration
// document of the run shares.
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/PortTable.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "frame/ProgramData.h"

namespace ferrolyn {

class DefaultData : public ProgramData {
public:
    // The serial ports wait on `clock`; `profile` maps them to devices.
    DefaultData(Clock& clock, const Profile& profile);
    ~DefaultData() override;

    bool OpenDefaultDatabase() override;
    void StartDictionaries() override;
    bool BuildDictionaries() override;
    CDbSQLite* DefaultDatabase() override { return db_.get(); }
    const Dictionary& GetDictionary() const override { return dictionary_; }
    PortTable& Ports() override { return ports_; }
    std::string HelpTopicOf(const CParam* param) const override;

private:
    // A dictionary built on a connection of its own; its failure is kept for
    // the caller's thread to show.
    struct DictionaryBuild {
        bool opened = false;
        Dictionary dictionary;
        std::string error;
    };
    static DictionaryBuild BuildAside(const std::string& path);
    bool EndBuild(std::string error);

    std::string path_;
    std::future<DictionaryBuild> pending_;
    std::unique_ptr<CDbSQLite> db_;
    Dictionary dictionary_;
    PortTable ports_;
};

}  // namespace ferrolyn
