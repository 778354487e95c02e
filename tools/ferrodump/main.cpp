// Developer tool: prints one of the program's binary files as text.
//   ferrodump FILE
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "Dump.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "base/Messages.h"

namespace ferrodump {

namespace {

// FindFormat scans this table twice, once for whole file names and once for extensions, in table
// order each time.
const DumpFormat kFormats[] = {
    {".tw4equ", "equation set", DumpEquationSet},
    {".eqx", "previous-generation equation set", DumpEquationSet},
    {"equation.cfg", "controller equation file", DumpControllerEquations},
    {".3db", "previous-generation driver database", DumpDriverDb3db},
    {".tw4rep", "report layout", DumpReportFile},
    {".rpx", "previous-generation report layout", DumpReportFile},
    {"bat_rpt1.cfg", "controller report file (report 1 batch detail)", DumpControllerReport},
    {"tranrpt1.cfg", "controller report file (report 1 transaction)", DumpControllerReport},
    {"bat_rpt2.cfg", "controller report file (report 2 batch detail)", DumpControllerReport},
    {"tranrpt2.cfg", "controller report file (report 2 transaction)", DumpControllerReport},
    {"proverpt.cfg", "controller report file (prove report)", DumpControllerReport},
    {".k3x", "previous-generation configuration", DumpK3XFile},
    {".lgx", "previous-generation translation", DumpLgxFile},
};

// Lower-casing makes matching ignore case, so BAT_RPT1.CFG matches "bat_rpt1.cfg".
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

const DumpFormat* FindFormat(const std::filesystem::path& path) {
    // Whole-name entries are compared with the file name. Extension entries are compared with
    // path.extension(), which keeps the leading dot.
    const std::string name = Lower(path.filename().string());
    const std::string ext = Lower(path.extension().string());
    for (const DumpFormat& f : kFormats)
        if (name == f.extension) return &f;
    for (const DumpFormat& f : kFormats)
        if (ext == f.extension) return &f;
    return nullptr;
}

}  // namespace

// The dictionary is kept in a function-local static, so it is built at most once per process. A
// failed search throws and leaves it empty, so the next call searches again.
const ferrolyn::Dictionary& DumpInput::Dictionary() const {
    static std::unique_ptr<ferrolyn::Dictionary> dictionary;
    if (dictionary) return *dictionary;
    std::vector<std::string> candidates;
    // Candidates in order: the FERRODUMP_TEMPLATE variable, DefaultTW4.dat in the working folder,
    // then the path compiled in as FERRODUMP_BUILD_TEMPLATE.
    if (const char* env = std::getenv("FERRODUMP_TEMPLATE")) candidates.emplace_back(env);
    candidates.emplace_back("DefaultTW4.dat");
    candidates.emplace_back(FERRODUMP_BUILD_TEMPLATE);
    for (const std::string& candidate : candidates) {
        if (!std::filesystem::exists(candidate)) continue;
        ferrolyn::CDbSQLite db;
        // A candidate that exists but will not open read-only is skipped.
        if (!db.OpenReadOnly(candidate)) continue;
        auto built = std::make_unique<ferrolyn::Dictionary>();
        // Both maps are built before the dictionary is stored, so a stored dictionary is always
        // fully built.
        built->BuildTableMaps(db);
        built->BuildColumnDictionary(db);
        dictionary = std::move(built);
        return *dictionary;
    }
    // Reached only when no candidate both exists and opens.
    throw std::runtime_error("cannot find DefaultTW4.dat (set FERRODUMP_TEMPLATE)");
}

}  // namespace ferrodump

int main(int argc, char** argv) {
    // Exit codes: 2 for wrong usage or an unknown format, 1 when the file will not open or the
    // dump fails.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ferrodump FILE\n");
        return 2;
    }
    const std::filesystem::path path = argv[1];
    const ferrodump::DumpFormat* format = ferrodump::FindFormat(path);
    if (!format) {
        std::fprintf(stderr, "ferrodump: no reader for %s\n", argv[1]);
        return 2;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "ferrodump: cannot open %s\n", argv[1]);
        return 1;
    }
    // The whole file is read into memory before dumping.
    ferrodump::DumpInput input{argv[1],
                               std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}),
                               std::cout};
    // The summary line is printed before dumping, so it appears even when the dump fails.
    std::cout << argv[1] << ": " << format->kind << ", " << input.bytes.size() << " bytes\n";
    try {
        format->dump(input);
    } catch (const std::exception& e) {
        // stdout is flushed before the error goes to stderr, so any partial dump appears ahead of
        // the message.
        std::cout.flush();
        std::fprintf(stderr, "ferrodump: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
