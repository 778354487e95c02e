// Turns the readable dictionary source under data/dict/ into the SQL of the
// configuration template and into the C++ data of the previous-generation
// code tables, so that the two can never disagree.
//
//   dictgen --sql OUT.sql DICTDIR
//   dictgen --cpp OUT.cpp DICTDIR
//   dictgen --summary DICTDIR
//
// The source format is described in data/README.md. Every id the program
// writes into stored files (table ids, column ids, literal ids) is derived
// from fixed bases in the source, so adding rows at the end never moves them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

std::string Trim(const std::string& s);

// Fields are separated by '|' (with optional blanks around it) or, in lines
// without '|', by runs of tabs.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    const char sep = line.find('|') != std::string::npos ? '|' : '\t';
    std::string cur;
    for (char c : line) {
        if (c == sep) {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(Trim(cur));
    if (sep == '|') return out;
    std::vector<std::string> packed;
    for (auto& f : out)
        if (!f.empty()) packed.push_back(f);
    return packed;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// ---------------------------------------------------------------------------
// Integer expressions: + - * / % and parentheses over integers and bound
// one-letter variables. Used for program codes, rows and default values.
class Expr {
public:
    Expr(const std::string& text, const std::map<std::string, long long>& vars) : s_(text), vars_(vars) {}
    std::optional<long long> Eval() {
        try {
            long long v = Compare();
            Skip();
            if (pos_ != s_.size()) return std::nullopt;
            return v;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    void Skip() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    // Comparisons give 1 or 0, for defaults that differ by row.
    long long Compare() {
        long long v = Sum();
        Skip();
        for (const char* op : {"<=", ">=", "==", "!=", "<", ">"}) {
            size_t n = std::char_traits<char>::length(op);
            if (s_.compare(pos_, n, op) == 0) {
                pos_ += n;
                long long r = Sum();
                std::string o(op);
                if (o == "<=") return v <= r;
                if (o == ">=") return v >= r;
                if (o == "==") return v == r;
                if (o == "!=") return v != r;
                if (o == "<") return v < r;
                return v > r;
            }
        }
        return v;
    }
    long long Sum() {
        long long v = Product();
        for (;;) {
            Skip();
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
                char op = s_[pos_++];
                long long r = Product();
                v = op == '+' ? v + r : v - r;
            } else {
                return v;
            }
        }
    }
    long long Product() {
        long long v = Atom();
        for (;;) {
            Skip();
            if (pos_ < s_.size() && (s_[pos_] == '*' || s_[pos_] == '/' || s_[pos_] == '%')) {
                char op = s_[pos_++];
                long long r = Atom();
                if (op != '*' && r == 0) throw std::runtime_error("division by zero");
                v = op == '*' ? v * r : op == '/' ? v / r : v % r;
            } else {
                return v;
            }
        }
    }
    long long Atom() {
        Skip();
        if (pos_ >= s_.size()) throw std::runtime_error("end");
        char c = s_[pos_];
        if (c == '(') {
            ++pos_;
            long long v = Compare();
            Skip();
            if (pos_ >= s_.size() || s_[pos_] != ')') throw std::runtime_error(")");
            ++pos_;
            return v;
        }
        if (c == '-') {
            ++pos_;
            return -Atom();
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            long long v = 0;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                v = v * 10 + (s_[pos_++] - '0');
            return v;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            std::string name;
            while (pos_ < s_.size() && std::isalnum(static_cast<unsigned char>(s_[pos_]))) name += s_[pos_++];
            auto it = vars_.find(name);
            if (it == vars_.end()) throw std::runtime_error("unbound " + name);
            return it->second;
        }
        throw std::runtime_error("bad character");
    }

    std::string s_;
    const std::map<std::string, long long>& vars_;
    size_t pos_ = 0;
};

// Replaces every {expr} whose variables are all bound; leaves the others.
std::string Substitute(const std::string& text, const std::map<std::string, long long>& vars) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            size_t j = text.find('}', i);
            if (j == std::string::npos) {
                out += text.substr(i);
                break;
            }
            std::string inner = text.substr(i + 1, j - i - 1);
            auto v = Expr(inner, vars).Eval();
            if (v) {
                out += std::to_string(*v);
            } else {
                out += text.substr(i, j - i + 1);
            }
            i = j + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Reads a source file into lines, expanding "@repeat v=a..b" ... "@end"
// blocks (nestable) and dropping comments and blank lines.
struct SourceLine {
    std::string text;
    std::string where;
};

std::vector<SourceLine> ExpandLines(const std::vector<SourceLine>& in, size_t& pos,
                                    const std::map<std::string, long long>& vars, bool inBlock) {
    std::vector<SourceLine> out;
    while (pos < in.size()) {
        const SourceLine& l = in[pos];
        std::string t = Trim(l.text);
        if (StartsWith(t, "@repeat")) {
            // @repeat k=1..6
            std::string spec = Trim(t.substr(7));
            auto eq = spec.find('=');
            auto dots = spec.find("..");
            if (eq == std::string::npos || dots == std::string::npos) Fail(l.where, "bad @repeat");
            std::string var = Trim(spec.substr(0, eq));
            auto from = Expr(Substitute(spec.substr(eq + 1, dots - eq - 1), vars), vars).Eval();
            auto to = Expr(Substitute(spec.substr(dots + 2), vars), vars).Eval();
            if (!from || !to) Fail(l.where, "bad @repeat range");
            size_t bodyStart = pos + 1;
            size_t endPos = bodyStart;
            for (long long v = *from; v <= *to; ++v) {
                auto inner = vars;
                inner[var] = v;
                size_t p = bodyStart;
                auto body = ExpandLines(in, p, inner, true);
                out.insert(out.end(), body.begin(), body.end());
                endPos = p;
            }
            if (*from > *to) {  // skip an empty block
                size_t p = bodyStart;
                std::map<std::string, long long> inner = vars;
                inner[var] = 0;
                ExpandLines(in, p, inner, true);
                endPos = p;
            }
            pos = endPos;
            continue;
        }
        if (t == "@end") {
            if (!inBlock) Fail(l.where, "@end without @repeat");
            ++pos;
            return out;
        }
        ++pos;
        if (t.empty() || t[0] == '#') continue;
        out.push_back({Substitute(l.text, vars), l.where});
    }
    if (inBlock) Fail("source", "@repeat without @end");
    return out;
}

std::vector<SourceLine> ReadSource(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path.string(), "cannot read");
    std::vector<SourceLine> raw;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        raw.push_back({line, path.filename().string() + ":" + std::to_string(n)});
    }
    size_t pos = 0;
    return ExpandLines(raw, pos, {}, false);
}

// ---------------------------------------------------------------------------
// The dictionary model.

struct Literal {
    int id;
    std::string source;
    std::string english;
};

struct EnumGroup {
    int id = 0;
    std::string name;
    std::vector<std::string> texts;
};

struct Screen {
    int id = 0;
    int varNum = 0;
    std::string title;
};

struct Unit {
    int id = 0;
    std::string key;
    std::string text;
};

enum class Kind { Param, Key, Index, Plain };

struct Column {
    std::string name;
    std::string dataType;  // INTEGER, FLOAT, TEXT, IPv4, SHA256
    Kind kind = Kind::Param;
    bool isParam = false;  // has a description and belongs to the editable set
    double minValue = 0, maxValue = 0;
    int significant = 0, radix = 0;
    int enumGroup = 0;
    int unit = 0;
    int security = 1;  // var_security, 1..6
    int screen = 0;
    int screenIndex = 0;
    int editorMask = 0;
    std::string codeExpr;  // "-" for none
    std::string sectionOverride;
    std::string defaultValue;
    std::string description;
    std::string help;
    int coreId = 0;
    int varId = 0;
    int descLit = 0, helpLit = 0;
    std::string where;
};

struct Table {
    int id = 0;
    std::string name;
    std::string type;  // parameters or data
    int maxRows = 1;
    int colBase = 0;
    int varBase = 0;
    std::string label;
    std::string section;  // legacy section or "-"
    int legacyInstances = 1;
    std::vector<Column> columns;
    int labelLit = 0;
    // Program codes of the previous generation whose column no longer exists:
    // they stay in the code tables with no table or column id.
    struct LegacyOnly {
        std::string column;
        int code = 0;
        int group = 0;
    };
    std::vector<LegacyOnly> legacyOnly;
};

struct CodeRecord {
    int code = 0;
    int order = 0;  // sort key: the code as written (SYSTEM codes past 999 wrap)
    std::string table, column;
    int instance = 0;
    int group = 0;
    std::string section;
    bool legacyOnly = false;
};

struct RegEntry {
    std::string table, column;
    int row = 0;
    int perArm = 0;
};

struct RegDirectory {
    int cls = 0, dir = 0, instances = 0;
    std::vector<RegEntry> entries;
};

const char* kSections[7] = {"CONFIG", "SYSTEM", "ARM", "METER", "PRODUCT", "RECIPE", "BAYS"};
const char* kSectionDirs[7] = {"CF", "SY", "AR", "M%d", "P%d", "%02.2d", ""};

int SectionIndex(const std::string& s) {
    for (int i = 0; i < 7; ++i)
        if (s == kSections[i]) return i;
    return -1;
}

struct Dictionary {
    std::vector<Table> tables;
    std::vector<EnumGroup> enums;
    std::map<std::string, int> enumByName;
    std::vector<Screen> screens;
    std::vector<Unit> units;
    std::map<std::string, int> unitByKey;
    std::vector<Literal> literals;
    std::vector<CodeRecord> codes;
    std::vector<RegDirectory> registers;
    std::map<int, int> registerDirCount;  // class -> number of directories

    // Literal id plan: fixed bases per kind so ids never move.
    static constexpr int kLitTable = 100;     // + table id
    static constexpr int kLitScreen = 400;    // + screen id
    static constexpr int kLitUnit = 600;      // + unit id
    static constexpr int kLitSecurity = 790;  // + level 1..6
    static constexpr int kLitEnum = 1000;     // + 64 * group + value
    static constexpr int kLitColumn = 20000;  // + 2 * var id (+1 for help)

    int AddLiteral(int id, const std::string& source, const std::string& english) {
        literals.push_back({id, source, english});
        return id;
    }
};

double ParseNumber(const std::string& s, const std::string& where) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0') Fail(where, "bad number '" + s + "'");
    return v;
}

int ParseInt(const std::string& s, const std::string& where) {
    auto v = Expr(s, {}).Eval();
    if (!v) Fail(where, "bad integer '" + s + "'");
    return static_cast<int>(*v);
}

void ReadUnits(Dictionary& d, const fs::path& dir) {
    for (auto& l : ReadSource(dir / "units.tab")) {
        auto f = SplitTabs(l.text);
        if (f.size() != 3) Fail(l.where, "units: id key text");
        Unit u{ParseInt(f[0], l.where), f[1], f[2]};
        if (d.unitByKey.count(u.key)) Fail(l.where, "duplicate unit " + u.key);
        d.unitByKey[u.key] = u.id;
        d.units.push_back(u);
    }
}

void ReadScreens(Dictionary& d, const fs::path& dir) {
    for (auto& l : ReadSource(dir / "screens.tab")) {
        auto f = SplitTabs(l.text);
        if (f.size() != 3) Fail(l.where, "screens: id var_num title");
        d.screens.push_back({ParseInt(f[0], l.where), ParseInt(f[1], l.where), f[2]});
    }
}

// enums.tab: "@group id name" starts a group; each following line is one text
// (the value is its position from 0).
void ReadEnums(Dictionary& d, const fs::path& dir) {
    EnumGroup* cur = nullptr;
    for (auto& l : ReadSource(dir / "enums.tab")) {
        std::string t = Trim(l.text);
        if (StartsWith(t, "@group")) {
            std::istringstream is(t.substr(6));
            EnumGroup g;
            is >> g.id >> g.name;
            if (g.id <= 0 || g.name.empty()) Fail(l.where, "@group id name");
            if (d.enumByName.count(g.name)) Fail(l.where, "duplicate group " + g.name);
            d.enums.push_back(g);
            d.enumByName[g.name] = static_cast<int>(d.enums.size() - 1);
            cur = &d.enums.back();
            continue;
        }
        if (!cur) Fail(l.where, "text before @group");
        cur->texts.push_back(t);
    }
}

void ReadTables(Dictionary& d, const fs::path& dir) {
    for (auto& l : ReadSource(dir / "tables.tab")) {
        auto f = SplitTabs(l.text);
        // id name type max_rows col_base var_base label section legacy_instances
        if (f.size() != 9) Fail(l.where, "tables: 9 fields expected");
        Table t;
        t.id = ParseInt(f[0], l.where);
        t.name = f[1];
        t.type = f[2];
        t.maxRows = ParseInt(f[3], l.where);
        t.colBase = ParseInt(f[4], l.where);
        t.varBase = ParseInt(f[5], l.where);
        t.label = f[6];
        t.section = f[7];
        t.legacyInstances = ParseInt(f[8], l.where);
        if (t.section != "-" && SectionIndex(t.section) < 0) Fail(l.where, "unknown section " + t.section);
        d.tables.push_back(t);
    }
}

// The row key every table starts with.
Column KeyColumn(const Table& t) {
    Column key;
    key.name = t.name + "_id";
    key.dataType = "INTEGER";
    key.kind = Kind::Key;
    key.codeExpr = "-";
    return key;
}

// F<significant>/<decimals>: the digits and the radix position.
void ParseFloatType(Column& c, const std::string& type, const std::string& where) {
    auto slash = type.find('/');
    if (slash == std::string::npos) Fail(where, "FLOAT type is F<digits>/<decimals>");
    c.significant = ParseInt(type.substr(1, slash - 1), where);
    int dec = ParseInt(type.substr(slash + 1), where);
    c.radix = c.significant - dec - 1;
}

int UnitOf(const Dictionary& d, const std::string& key, const std::string& where) {
    auto it = d.unitByKey.find(key);
    if (it == d.unitByKey.end()) Fail(where, "unknown unit " + key);
    return it->second;
}

// Column line fields (tab separated):
//  name type range units security screen code default description help
void ReadColumns(Dictionary& d, Table& t, const fs::path& dir) {
    auto lines = ReadSource(dir / "tables" / (t.name + ".tab"));
    t.columns.push_back(KeyColumn(t));
    t.columns.back().where = "key";
    for (auto& l : lines) {
        auto f = SplitTabs(l.text);
        Column c;
        c.where = l.where;
        if (f.size() == 1 && t.name + "_id" == f[0]) continue;
        // The link column of a table that lists one record per row: its key is
        // shown as a parameter of its own.
        if (f.size() >= 2 && f[0] == t.name + "_id") {
            if (f.size() != 10) Fail(l.where, "link column needs 10 fields");
            Column& k = t.columns.front();
            k.isParam = true;
            k.security = f[4] == "H" ? 6 : ParseInt(f[4], l.where);
            k.screen = f[5] == "-" ? 0 : ParseInt(f[5], l.where);
            k.defaultValue = f[7];
            k.description = f[8];
            k.help = f[9];
            k.maxValue = t.maxRows;
            k.minValue = 1;
            k.significant = 2;
            continue;
        }
        if (f.size() < 2) Fail(l.where, "column needs at least name and type");
        c.name = f[0];
        std::string type = f[1];
        if (type == "LEGACY") {
            if (f.size() != 4) Fail(l.where, "LEGACY: name | LEGACY | code | group");
            t.legacyOnly.push_back({c.name, ParseInt(f[2], l.where), ParseInt(f[3], l.where)});
            continue;
        }
        if (type == "IDX" || type == "X" || type == "XT" || type == "XF") {
            c.kind = type == "IDX" ? Kind::Index : Kind::Plain;
            c.dataType = type == "XT" ? "TEXT" : type == "XF" ? "FLOAT" : "INTEGER";
            c.codeExpr = "-";
            c.defaultValue = f.size() > 2 ? f[2] : "0";
            t.columns.push_back(c);
            continue;
        }
        if (f.size() != 10) Fail(l.where, "column " + c.name + ": 10 fields expected, got " + std::to_string(f.size()));
        c.kind = Kind::Param;
        c.isParam = true;
        const std::string& range = f[2];
        if (type == "IP") {
            c.dataType = "IPv4";
        } else if (type[0] == 'I') {
            c.dataType = "INTEGER";
        } else if (type[0] == 'F') {
            c.dataType = "FLOAT";
            ParseFloatType(c, type, l.where);
            if (c.radix < 0) Fail(l.where, "too many decimals");
        } else if (type == "T") {
            c.dataType = "TEXT";
        } else if (type == "SHA") {
            c.dataType = "SHA256";
        } else {
            Fail(l.where, "unknown type " + type);
        }
        if (c.dataType == "INTEGER" && type.size() > 1) c.significant = ParseInt(type.substr(1), l.where);
        if (!range.empty() && range[0] == '@') {
            bool mask = StartsWith(range, "@@");
            std::string g = range.substr(mask ? 2 : 1);
            auto it = d.enumByName.find(g);
            if (it == d.enumByName.end()) Fail(l.where, "unknown enumeration " + g);
            const EnumGroup& grp = d.enums[it->second];
            c.enumGroup = grp.id;
            c.minValue = 0;
            if (mask) {
                c.maxValue = std::ldexp(1.0, static_cast<int>(grp.texts.size())) - 1;
            } else {
                c.maxValue = static_cast<double>(grp.texts.size()) - 1;
            }
            c.significant = 0;
            c.radix = 0;
        } else {
            auto dots = range.find("..");
            if (dots != std::string::npos) {
                c.minValue = ParseNumber(range.substr(0, dots), l.where);
                c.maxValue = ParseNumber(range.substr(dots + 2), l.where);
            } else {
                c.minValue = 0;
                c.maxValue = ParseNumber(range, l.where);
            }
            if (c.dataType == "INTEGER" && c.significant == 0) {
                double m = std::max(std::fabs(c.minValue), std::fabs(c.maxValue));
                c.significant = m < 1 ? 1 : static_cast<int>(std::floor(std::log10(m))) + 1;
            }
        }
        if (f[3] != "-") c.unit = UnitOf(d, f[3], l.where);
        c.security = f[4] == "H" ? 6 : ParseInt(f[4], l.where);
        if (c.security < 1 || c.security > 6) Fail(l.where, "security 1..5 or H");
        c.screen = f[5] == "-" ? 0 : ParseInt(f[5], l.where);
        c.codeExpr = f[6];
        auto colon = c.codeExpr.find(':');
        if (colon != std::string::npos) {
            c.sectionOverride = c.codeExpr.substr(0, colon);
            c.codeExpr = c.codeExpr.substr(colon + 1);
        }
        c.defaultValue = f[7] == "''" ? "" : f[7];
        c.description = f[8];
        c.help = f[9];
        t.columns.push_back(c);
    }
}

// Data tables list their columns in a shorter form:
//  name type units default description help       (type I, F<d>/<dec>, T, IDX)
void ReadDataColumns(Dictionary& d, Table& t, const fs::path& dir) {
    auto lines = ReadSource(dir / "tables" / (t.name + ".tab"));
    t.columns.push_back(KeyColumn(t));
    for (auto& l : lines) {
        auto f = SplitTabs(l.text);
        Column c;
        c.where = l.where;
        c.codeExpr = "-";
        if (f.size() >= 2 && f[1] == "IDX") {
            c.name = f[0];
            c.kind = Kind::Index;
            c.dataType = "INTEGER";
            c.defaultValue = "0";
            t.columns.push_back(c);
            continue;
        }
        if (f.size() != 5) Fail(l.where, "data column: name type units description help");
        c.name = f[0];
        c.kind = Kind::Param;
        c.isParam = true;
        const std::string& type = f[1];
        if (type[0] == 'F') {
            c.dataType = "FLOAT";
            ParseFloatType(c, type, l.where);
            c.maxValue = std::pow(10.0, c.significant - (c.significant - c.radix - 1)) - 1;
            c.minValue = -c.maxValue;
        } else if (type[0] == 'I') {
            c.dataType = "INTEGER";
            c.significant = type.size() > 1 ? ParseInt(type.substr(1), l.where) : 10;
            c.maxValue = std::pow(10.0, c.significant) - 1;
            c.minValue = 0;
        } else if (type == "T") {
            c.dataType = "TEXT";
            c.maxValue = 32;
        } else {
            Fail(l.where, "data column type I, F, T or IDX");
        }
        if (f[2] != "-") c.unit = UnitOf(d, f[2], l.where);
        c.security = 6;  // live data are never programmed
        c.description = f[3];
        c.help = f[4];
        c.editorMask = c.dataType == "TEXT" ? 2 : 3;
        t.columns.push_back(c);
    }
}

void AssignIds(Dictionary& d) {
    std::set<int> coreIds, varIds, tableIds;
    for (auto& t : d.tables) {
        if (!tableIds.insert(t.id).second) Fail(t.name, "duplicate table id");
        if (t.id < 1 || t.id > 255) Fail(t.name, "table id outside 1..255");
        // Physical order gives core_columns ids; parameters take the var ids
        // first, in physical order (so a link column comes first), then the
        // columns that are not parameters.
        int n = 0;
        for (auto& c : t.columns) c.coreId = t.colBase + n++;
        n = 0;
        for (auto& c : t.columns)
            if (c.isParam) c.varId = t.varBase + n++;
        for (auto& c : t.columns)
            if (!c.isParam) c.varId = t.varBase + n++;
        for (auto& c : t.columns) {
            if (!coreIds.insert(c.coreId).second) Fail(t.name + "." + c.name, "core_columns id collides");
            if (!varIds.insert(c.varId).second) Fail(t.name + "." + c.name, "var_columns id collides");
            if (c.varId > 65535 || c.varId < 1) Fail(t.name + "." + c.name, "var_columns id out of range");
        }
    }
}

void AssignScreensAndMasks(Dictionary& d) {
    std::set<int> known;
    for (auto& s : d.screens) known.insert(s.id);
    std::map<int, int> next;  // screen -> next index
    for (auto& t : d.tables) {
        for (auto& c : t.columns) {
            if (!c.isParam) continue;
            if (t.type == "parameters") {
                c.editorMask = c.kind == Kind::Key || c.dataType == "SHA256" ? 0
                               : (c.dataType == "TEXT" || c.dataType == "IPv4") ? 2
                                                                                : 3;
            }
            if (c.screen) {
                if (!known.count(c.screen)) Fail(c.where, "unknown screen " + std::to_string(c.screen));
                c.screenIndex = ++next[c.screen];
            }
        }
    }
}

void AssignLiterals(Dictionary& d) {
    d.AddLiteral(0, "placeholder", "");
    for (auto& t : d.tables) t.labelLit = d.AddLiteral(Dictionary::kLitTable + t.id, "table", t.label);
    for (auto& s : d.screens) d.AddLiteral(Dictionary::kLitScreen + s.id, "screen", s.title);
    for (auto& u : d.units) d.AddLiteral(Dictionary::kLitUnit + u.id, "unit", u.text);
    const char* levels[6] = {"Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Hidden"};
    for (int i = 0; i < 6; ++i) d.AddLiteral(Dictionary::kLitSecurity + i + 1, "security", levels[i]);
    for (auto& g : d.enums) {
        if (g.texts.size() > 64) Fail(g.name, "more than 64 texts");
        for (size_t v = 0; v < g.texts.size(); ++v)
            d.AddLiteral(Dictionary::kLitEnum + 64 * g.id + static_cast<int>(v), "enum", g.texts[v]);
    }
    for (auto& t : d.tables) {
        for (auto& c : t.columns) {
            if (!c.isParam) continue;
            c.descLit = d.AddLiteral(Dictionary::kLitColumn + 2 * c.varId, "prompt", c.description);
            c.helpLit = d.AddLiteral(Dictionary::kLitColumn + 2 * c.varId + 1, "help", c.help);
        }
    }
    std::set<int> ids;
    for (auto& l : d.literals) {
        if (!ids.insert(l.id).second) Fail("literals", "duplicate literal id " + std::to_string(l.id));
        if (l.id > 65535) Fail("literals", "literal id above 65535");
    }
    std::sort(d.literals.begin(), d.literals.end(), [](auto& a, auto& b) { return a.id < b.id; });
}

// The screen's position among the screens of its table (or among the system
// screens): the sub-menu group of the previous generation.
int ScreenGroup(const Dictionary& d, const Table& t, int screen) {
    std::vector<int> order;
    for (auto& c : t.columns)
        if (c.isParam && c.screen && std::find(order.begin(), order.end(), c.screen) == order.end())
            order.push_back(c.screen);
    auto it = std::find(order.begin(), order.end(), screen);
    (void)d;
    return it == order.end() ? 0 : static_cast<int>(it - order.begin());
}

void BuildCodes(Dictionary& d) {
    for (auto& t : d.tables) {
        if (t.type != "parameters") continue;
        for (auto& c : t.columns) {
            if (!c.isParam || c.codeExpr == "-" || c.codeExpr.empty()) continue;
            std::string section = c.sectionOverride.empty() ? t.section : c.sectionOverride;
            bool perInstance = c.codeExpr.find('i') != std::string::npos;
            int count = perInstance ? t.legacyInstances : 1;
            int group = 0;
            if (t.name == "system_config" || t.name == "arm_config" || t.name == "meter_config" ||
                t.name == "product_config")
                group = ScreenGroup(d, t, c.screen);
            for (int i = 0; i < count; ++i) {
                auto v = Expr(c.codeExpr, {{"i", i}}).Eval();
                if (!v) Fail(c.where, "bad code expression " + c.codeExpr);
                CodeRecord r;
                r.order = static_cast<int>(*v);
                r.code = r.order % 1000;
                r.table = t.name;
                r.column = c.name;
                r.instance = i;
                r.group = group;
                r.section = section;
                d.codes.push_back(r);
            }
        }
    }
    for (auto& t : d.tables) {
        for (auto& lo : t.legacyOnly) {
            CodeRecord r;
            r.order = lo.code;
            r.code = lo.code % 1000;
            r.table = t.name;
            r.column = lo.column;
            r.group = lo.group;
            r.section = t.section;
            r.legacyOnly = true;
            d.codes.push_back(r);
        }
    }
    // Within a section, codes are unique except where the directory code
    // carries the instance; the records run in code order.
    std::stable_sort(d.codes.begin(), d.codes.end(), [](const CodeRecord& a, const CodeRecord& b) {
        int sa = SectionIndex(a.section), sb = SectionIndex(b.section);
        if (sa != sb) return sa < sb;
        return a.order < b.order;
    });
    std::set<std::pair<std::string, int>> seen;
    for (auto& r : d.codes) {
        if (r.section == "-") continue;
        if (!seen.insert({r.section, r.order}).second)
            Fail(r.table + "." + r.column, "program code " + std::to_string(r.order) + " used twice in " + r.section);
    }
}

// registers.tab:
//   @dir class directory instances
//   table column row per_arm        (one variable; "-" for an empty one)
void ReadRegisters(Dictionary& d, const fs::path& dir) {
    RegDirectory* cur = nullptr;
    for (auto& l : ReadSource(dir / "registers.tab")) {
        std::string t = Trim(l.text);
        if (StartsWith(t, "@classdirs")) {
            std::istringstream is(t.substr(10));
            int cls = 0, n = 0;
            is >> cls >> n;
            d.registerDirCount[cls] = n;
            continue;
        }
        if (StartsWith(t, "@dir")) {
            std::istringstream is(t.substr(4));
            RegDirectory r;
            is >> r.cls >> r.dir >> r.instances;
            d.registers.push_back(r);
            cur = &d.registers.back();
            continue;
        }
        if (!cur) Fail(l.where, "variable before @dir");
        auto f = SplitTabs(l.text);
        RegEntry e;
        if (f.size() == 1 && f[0] == "-") {
            cur->entries.push_back(e);
            continue;
        }
        if (f.size() != 4) Fail(l.where, "register: table column row per_arm");
        e.table = f[0];
        e.column = f[1];
        e.row = ParseInt(f[2], l.where);
        e.perArm = ParseInt(f[3], l.where);
        cur->entries.push_back(e);
    }
}

// ---------------------------------------------------------------------------
// Output.

std::string Sql(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "''";
        else out += c;
    }
    return out + "'";
}

std::string Num(double v) {
    char buf[64];
    if (v == std::floor(v) && std::fabs(v) < 1e17) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
    } else {
        std::snprintf(buf, sizeof buf, "%.17g", v);
    }
    return buf;
}

std::string CellValue(const Table& t, const Column& c, int row, int rowCount) {
    (void)rowCount;
    if (c.kind == Kind::Key) return std::to_string(row);
    std::string v = Substitute(c.defaultValue, {{"r", row}});
    if (c.dataType == "INTEGER" || c.dataType == "FLOAT") {
        auto e = Expr(v, {{"r", row}}).Eval();
        if (e) return std::to_string(*e);
        char* end = nullptr;
        std::strtod(v.c_str(), &end);
        if (!v.empty() && *end == '\0') return v;
        Fail(t.name + "." + c.name, "default '" + v + "' is not a number");
    }
    return Sql(v);
}

void WriteSql(const Dictionary& d, std::ostream& o) {
    o << "-- Generated by dictgen from data/dict/. Do not edit: change the source.\n";
    o << "PRAGMA encoding = 'UTF-8';\nBEGIN;\n";
    o << "CREATE TABLE core_revisions (tarn4_revision INTEGER, ferrolyn_revision INTEGER);\n";
    o << "INSERT INTO core_revisions VALUES (68352, 68352);\n";
    o << "CREATE TABLE core_tables (core_tables_id INTEGER PRIMARY KEY, table_name TEXT, max_rows INTEGER, "
         "table_type TEXT, database_name TEXT);\n";
    o << "CREATE TABLE core_columns (core_columns_id INTEGER PRIMARY KEY, table_id INTEGER, column_name TEXT, "
         "data_type TEXT);\n";
    o << "CREATE TABLE var_columns (var_columns_id INTEGER PRIMARY KEY, column_id INTEGER, table_id INTEGER, "
         "screen_id INTEGER, screen_index INTEGER, description_literal_id INTEGER, help_literal_id INTEGER, "
         "enumeration_group_id INTEGER, units_of_measure_id INTEGER, significant_digits INTEGER, "
         "radix_location INTEGER, max_value REAL, min_value REAL, var_security INTEGER, editor_mask INTEGER, "
         "code TEXT, comment TEXT);\n";
    o << "CREATE TABLE core_literals (core_literals_id INTEGER PRIMARY KEY, lit_source TEXT NOT NULL DEFAULT '', "
         "english TEXT NOT NULL DEFAULT '', user TEXT NOT NULL DEFAULT '');\n";
    o << "CREATE TABLE core_languages (core_languages_id INTEGER PRIMARY KEY, column_name TEXT, language_name "
         "TEXT);\n";
    o << "INSERT INTO core_languages VALUES (1, 'english', 'English');\n";
    o << "INSERT INTO core_languages VALUES (2, 'user', 'User');\n";
    o << "CREATE TABLE var_enumerations (var_enumerations_id INTEGER PRIMARY KEY, enum_group INTEGER, enum_value "
         "INTEGER, enum_literal_id INTEGER);\n";
    o << "CREATE TABLE var_screens (var_screens_id INTEGER PRIMARY KEY, screen_lit_id INTEGER, var_num "
         "INTEGER);\n";
    o << "CREATE TABLE var_security (var_security_id INTEGER PRIMARY KEY, level_literal_id INTEGER);\n";
    o << "CREATE TABLE var_units (var_units_id INTEGER PRIMARY KEY, unit_literal_id INTEGER);\n";
    o << "CREATE TABLE table_lits (table_id INTEGER, literal_id INTEGER);\n";
    o << "CREATE TABLE core_table_row_desc_lits (table_id INTEGER, literal_id_1 INTEGER, literal_id_2 INTEGER, "
         "literal_id_3 INTEGER);\n";
    o << "CREATE TABLE var_param_codes (var_param_codes_id INTEGER PRIMARY KEY, table_name TEXT, column_name "
         "TEXT, category TEXT, code INTEGER, index_value INTEGER);\n";
    o << "CREATE TABLE doc_config (key TEXT DEFAULT '', value TEXT DEFAULT '');\n";
    const char* docKeys[11][2] = {{"ComPort", "0"},       {"ComAddress", "1"},  {"Arm1Address", "1"},
                                  {"Arm2Address", "2"},   {"Arm3Address", "3"}, {"Arm4Address", "4"},
                                  {"Arm5Address", "5"},   {"Arm6Address", "6"}, {"IPAddress", "-1062731775"},
                                  {"ComProtocol", "1"},   {"CommPortSettings", "38400,N,8,1"}};
    for (auto& k : docKeys) o << "INSERT INTO doc_config (key, value) VALUES (" << Sql(k[0]) << ", " << Sql(k[1]) << ");\n";

    for (auto& l : d.literals)
        o << "INSERT INTO core_literals VALUES (" << l.id << ", " << Sql(l.source) << ", " << Sql(l.english)
          << ", '');\n";
    for (int i = 1; i <= 6; ++i)
        o << "INSERT INTO var_security VALUES (" << i << ", " << Dictionary::kLitSecurity + i << ");\n";
    for (auto& u : d.units) o << "INSERT INTO var_units VALUES (" << u.id << ", " << Dictionary::kLitUnit + u.id << ");\n";
    for (auto& s : d.screens)
        o << "INSERT INTO var_screens VALUES (" << s.id << ", " << Dictionary::kLitScreen + s.id << ", " << s.varNum
          << ");\n";
    int enumRow = 0;
    for (auto& g : d.enums)
        for (size_t v = 0; v < g.texts.size(); ++v)
            o << "INSERT INTO var_enumerations VALUES (" << ++enumRow << ", " << g.id << ", " << v << ", "
              << Dictionary::kLitEnum + 64 * g.id + static_cast<int>(v) << ");\n";

    for (auto& t : d.tables) {
        o << "INSERT INTO core_tables VALUES (" << t.id << ", " << Sql(t.name) << ", " << t.maxRows << ", "
          << Sql(t.type) << ", " << Sql(t.type == "parameters" ? "pDB" : "dDB") << ");\n";
        o << "INSERT INTO table_lits VALUES (" << t.id << ", " << t.labelLit << ");\n";
        o << "INSERT INTO core_table_row_desc_lits VALUES (" << t.id << ", " << t.labelLit << ", 0, 0);\n";
    }
    for (auto& t : d.tables) {
        for (auto& c : t.columns) {
            o << "INSERT INTO core_columns VALUES (" << c.coreId << ", " << t.id << ", " << Sql(c.name) << ", "
              << Sql(c.dataType) << ");\n";
        }
    }
    // var_columns in id order, so that unordered reads meet them in id order.
    std::vector<std::pair<const Table*, const Column*>> vars;
    for (auto& t : d.tables)
        for (auto& c : t.columns) vars.push_back({&t, &c});
    std::sort(vars.begin(), vars.end(), [](auto& a, auto& b) { return a.second->varId < b.second->varId; });
    for (auto& [t, c] : vars) {
        std::string code = "";
        if (c->isParam && c->codeExpr != "-" && !c->codeExpr.empty()) {
            auto v = Expr(c->codeExpr, {{"i", 0}}).Eval();
            if (v) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(*v % 1000));
                code = buf;
            }
        }
        o << "INSERT INTO var_columns VALUES (" << c->varId << ", " << c->coreId << ", " << t->id << ", "
          << c->screen << ", " << c->screenIndex << ", " << c->descLit << ", " << c->helpLit << ", " << c->enumGroup
          << ", " << c->unit << ", " << c->significant << ", " << c->radix << ", " << Num(c->maxValue) << ", "
          << Num(c->minValue) << ", " << c->security << ", " << c->editorMask << ", " << Sql(code) << ", '');\n";
    }
    int codeRow = 0;
    for (auto& r : d.codes)
        if (!r.legacyOnly)
            o << "INSERT INTO var_param_codes VALUES (" << ++codeRow << ", " << Sql(r.table) << ", " << Sql(r.column)
          << ", " << Sql(r.section == "-" ? "" : r.section) << ", " << r.code << ", " << r.instance + 1 << ");\n";

    // Value tables: every row present, in key order, no NULLs.
    for (auto& t : d.tables) {
        o << "CREATE TABLE " << t.name << " (";
        bool first = true;
        for (auto& c : t.columns) {
            if (!first) o << ", ";
            first = false;
            std::string aff = c.dataType == "INTEGER" ? "INTEGER" : c.dataType == "FLOAT" ? "REAL" : "TEXT";
            o << c.name << " " << aff;
            if (c.kind == Kind::Key) o << " PRIMARY KEY";
        }
        o << ");\n";
        if (t.type != "parameters") continue;
        for (int r = 1; r <= t.maxRows; ++r) {
            o << "INSERT INTO " << t.name << " VALUES (";
            bool f2 = true;
            for (auto& c : t.columns) {
                if (!f2) o << ", ";
                f2 = false;
                o << CellValue(t, c, r, t.maxRows);
            }
            o << ");\n";
        }
    }
    o << "COMMIT;\n";
}

std::string CStr(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void WriteCpp(const Dictionary& d, std::ostream& o) {
    o << "// Generated by dictgen from data/dict/. Do not edit: change the source.\n";
    o << "#include \"model/LegacyCodeTables.h\"\n\nnamespace ferrolyn {\nnamespace {\n\n";
    // Column ids start as the template's ids; start-up replaces them from the
    // dictionary in use.
    std::map<std::string, std::pair<int, int>> ids;  // table%%column -> (table id, var id)
    for (auto& t : d.tables)
        for (auto& c : t.columns) ids[t.name + "%%" + c.name] = {t.id, c.varId};
    for (int s = 0; s < 7; ++s) {
        o << "LegacyCodeRecord g_section" << s << "[] = {\n";
        for (auto& r : d.codes) {
            if (r.section != kSections[s]) continue;
            auto it = ids.find(r.table + "%%" + r.column);
            int tid = it == ids.end() ? 0 : it->second.first;
            int cid = it == ids.end() ? 0 : it->second.second;
            o << "    {" << r.code << ", " << tid << ", " << CStr(r.table) << ", " << CStr(r.column) << ", " << cid
              << ", " << r.instance << ", " << r.group << "},\n";
        }
        o << "    {0, 0, \"\", \"\", 0, 0, 0}};\n\n";
    }
    for (auto& r : d.registers) {
        if (r.entries.empty()) continue;
        o << "const LegacyRegisterEntry g_reg_" << r.cls << "_" << r.dir << "[] = {\n";
        for (auto& e : r.entries)
            o << "    {" << CStr(e.table) << ", " << CStr(e.column) << ", " << e.row << ", " << e.perArm << "},\n";
        o << "};\n";
    }
    for (int cls = 0; cls < 10; ++cls) {
        auto n = d.registerDirCount.find(cls);
        if (n == d.registerDirCount.end()) continue;
        o << "const LegacyDirectoryRecord g_class" << cls << "[" << n->second << "] = {\n";
        for (int dir = 0; dir < n->second; ++dir) {
            const RegDirectory* found = nullptr;
            for (auto& r : d.registers)
                if (r.cls == cls && r.dir == dir) found = &r;
            if (found && !found->entries.empty()) {
                o << "    {g_reg_" << cls << "_" << dir << ", " << found->entries.size() << ", " << found->instances
                  << ", " << dir << ", " << cls << "},\n";
            } else {
                o << "    {nullptr, 0, " << (found ? found->instances : 0) << ", " << dir << ", " << cls << "},\n";
            }
        }
        o << "};\n";
    }
    o << "\n}  // namespace\n\n";
    o << "LegacyCodeSection LegacyCodeTables[kLegacySectionCount] = {\n";
    for (int s = 0; s < 7; ++s)
        o << "    {" << CStr(kSections[s]) << ", " << CStr(kSectionDirs[s]) << ", g_section" << s
          << ", sizeof(g_section" << s << ")},\n";
    o << "};\n\n";
    o << "const LegacyRegisterClass LegacyRegisterMap[kLegacyRegisterClassCount] = {\n";
    for (int cls = 0; cls < 10; ++cls) {
        auto n = d.registerDirCount.find(cls);
        if (n == d.registerDirCount.end()) o << "    {nullptr, 0},\n";
        else o << "    {g_class" << cls << ", " << n->second << "},\n";
    }
    o << "};\n\n}  // namespace ferrolyn\n";
}

void CheckRegisters(const Dictionary& d) {
    std::set<std::pair<int, int>> seen;
    for (auto& r : d.registers) {
        if (!seen.insert({r.cls, r.dir}).second) Fail("registers", "directory listed twice");
        auto n = d.registerDirCount.find(r.cls);
        if (n == d.registerDirCount.end() || r.dir >= n->second) Fail("registers", "directory outside its class");
        static const std::set<int> allowed = {0, 2, 6, 10, 24, 50, 100, 121};
        if (!allowed.count(r.instances)) Fail("registers", "instance count not allowed");
        if (r.entries.size() > 256) Fail("registers", "more than 256 variables in a directory");
    }
}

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

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 3) {
            std::fprintf(stderr, "usage: dictgen --sql|--cpp OUT DICTDIR | --summary DICTDIR\n");
            return 2;
        }
        std::string mode = argv[1];
        fs::path dir = mode == "--summary" ? argv[2] : (argc > 3 ? argv[3] : "");
        Dictionary d;
        ReadUnits(d, dir);
        ReadScreens(d, dir);
        ReadEnums(d, dir);
        ReadTables(d, dir);
        for (auto& t : d.tables) {
            if (t.type == "parameters") ReadColumns(d, t, dir);
            else ReadDataColumns(d, t, dir);
        }
        AssignIds(d);
        AssignScreensAndMasks(d);
        AssignLiterals(d);
        BuildCodes(d);
        ReadRegisters(d, dir);
        CheckRegisters(d);
        if (mode == "--summary") {
            Summary(d, std::cout);
            return 0;
        }
        std::string out = argv[2];
        std::string tmp = out + ".tmp";
        {
            std::ofstream o(tmp, std::ios::binary);
            if (!o) Fail(tmp, "cannot write");
            if (mode == "--sql") WriteSql(d, o);
            else if (mode == "--cpp") WriteCpp(d, o);
            else Fail(mode, "unknown mode");
            o.flush();
            if (!o) Fail(tmp, "write failed");
        }
        // Only rewrite when the content changed, so dependent targets rebuild
        // only for real changes.
        std::ifstream a(tmp, std::ios::binary), b(out, std::ios::binary);
        std::stringstream sa, sb;
        sa << a.rdbuf();
        if (b) sb << b.rdbuf();
        if (b && sa.str() == sb.str()) {
            fs::remove(tmp);
        } else {
            fs::rename(tmp, out);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dictgen: %s\n", e.what());
        return 1;
    }
}
