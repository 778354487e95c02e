// Turns the readable dictionary source under data/dict/ into the SQL of the
// configuration template and into the C++ data of the previous-generation
// code tables, so that the two can never disagree.
//
//   dictgen --sql OUT.sql DICTDIR
//   dictgen --cpp OUT.cpp DICTDIR
//   dictgen --summary DICTDIR
//   dictgen --help-pages OUTDIR DICTDIR
//   dictgen --legacy-literals OUT.cpp DICTDIR
//
// The source format is described in data/README.md.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "DictModel.h"

namespace fs = std::filesystem;
using namespace dictgen;

namespace {

void Summary(const Dictionary& d, std::ostream& o) {
    int params = 0, literals = static_cast<int>(d.literals.size());
    for (auto& t : d.tables)
        if (t.type == "parameters")
            for (auto& c : t.columns)
                if (c.isParam && c.kind != Kind::Key && c.editorMask) ++params;
    o << "tables " << d.tables.size() << ", editable configuration columns " << params << ", literals " << literals
      << "\n";
    int counts[7] = {};
    for (auto& r : d.codes)
        if (SectionIndex(r.section) >= 0) ++counts[SectionIndex(r.section)];
    for (int s = 0; s < 7; ++s) o << kSections[s] << " " << counts[s] << "\n";
    int vars = 0, dirs = 0;
    for (auto& r : d.registers)
        if (!r.entries.empty()) {
            vars += static_cast<int>(r.entries.size());
            ++dirs;
        }
    o << "register variables " << vars << " in " << dirs << " directories\n";
}


// Only rewrites the file when its content changed, so dependent targets
// rebuild only for real changes.
void WriteIfChanged(const std::string& out, const std::string& content) {
    std::ifstream old(out, std::ios::binary);
    if (old) {
        std::stringstream was;
        was << old.rdbuf();
        if (was.str() == content) return;
    }
    const std::string tmp = out + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary);
        if (!o) Fail(tmp, "cannot write");
        o << content;
        o.flush();
        if (!o) Fail(tmp, "write failed");
    }
    fs::rename(tmp, out);
}

}  // namespace


int main(int argc, char** argv) {
    try {
        if (argc < 3) {
            std::fprintf(stderr, "usage: dictgen --sql|--cpp|--legacy-literals OUT DICTDIR | --help-pages OUTDIR DICTDIR | --summary DICTDIR\n");
            return 2;
        }
        std::string mode = argv[1];
        fs::path dir = mode == "--summary" ? argv[2] : (argc > 3 ? argv[3] : "");
        if (mode == "--legacy-literals") {
            std::ostringstream text;
            WriteLegacyLiterals(ReadLegacyLiterals(dir), text);
            WriteIfChanged(argv[2], text.str());
            return 0;
        }
        const Dictionary d = ReadDictionary(dir);
        if (mode == "--summary") {
            Summary(d, std::cout);
            return 0;
        }
        if (mode == "--help-pages") {
            WriteHelpPages(d, argv[2]);
            return 0;
        }
        std::ostringstream text;
        if (mode == "--sql") WriteSql(d, text);
        else if (mode == "--cpp") WriteCpp(d, text);
        else Fail(mode, "unknown mode");
        WriteIfChanged(argv[2], text.str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dictgen: %s\n", e.what());
        return 1;
    }
}
