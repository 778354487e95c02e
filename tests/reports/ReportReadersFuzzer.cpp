// libFuzzer entry for the report readers (built with clang only):
//   report_readers_fuzzer -max_len=70000 corpus/
// Each input goes through the controller-file reader and the report-file
// reader against the built template's dictionary.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "reports/ControllerReport.h"
#include "reports/ReportFile.h"

namespace {

const ferrolyn::Dictionary& TemplateDictionary() {
    static ferrolyn::CDbSQLite db;
    static ferrolyn::Dictionary dictionary;
    static const bool built = [] {
        if (!db.OpenReadOnly(std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat")) return false;
        dictionary.BuildTableMaps(db);
        dictionary.BuildColumnDictionary(db);
        return true;
    }();
    (void)built;
    return dictionary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ferrolyn::Dictionary& dictionary = TemplateDictionary();
    const std::vector<uint8_t> bytes(data, data + size);
    ferrolyn::ControllerReportLayout pulled = ferrolyn::ParseControllerReport(bytes, dictionary);
    if (pulled.ok() && pulled.layout->ItemCount() > 0) ferrolyn::BuildControllerReport(*pulled.layout, dictionary);
    ferrolyn::ReportFileLayout opened = ferrolyn::LoadReportFile(bytes, dictionary);
    if (opened.ok()) ferrolyn::StoreReportFile(*opened.layout);
    return 0;
}
