// Reads the dictionary source under data/dict/ (format in data/README.md).
// Every id the program writes into stored files (table ids, column ids,
// literal ids) is derived from fixed bases in the source, so adding rows at
// the end never moves them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DictModel.h"

namespace fs = std::filesystem;

namespace dictgen {

// Every reader error goes through here as a std::runtime_error whose message is the location, a
// colon and the problem, e.g. "units.tab:4: duplicate unit kg".
void Fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

namespace {

// Declared ahead because SplitTabs, defined above it, trims each field.
std::string Trim(const std::string& s);

// Fields are separated by '|' (with optional blanks around it) or, in lines
// without '|', by runs of tabs.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    // The separator is chosen per line: one '|' anywhere makes '|' the separator, otherwise tabs
    // separate.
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
    // The text after the last separator always becomes a field, so "a|b|" yields three fields with
    // the last one empty.
    out.push_back(Trim(cur));
    // With '|' empty fields are kept, so a field can be left blank on purpose; with tabs, empty
    // fields from repeated tabs are dropped, so "a\t\tb" gives two fields.
    if (sep == '|') return out;
    std::vector<std::string> packed;
    for (auto& f : out)
        if (!f.empty()) packed.push_back(f);
    return packed;
}

// Strips leading and trailing characters that isspace accepts; a string of blanks becomes empty.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// ---------------------------------------------------------------------------
// Integer expressions: + - * / % and parentheses over integers and bound
// one-letter variables. Used for program codes, rows and default values.
class Expr {
public:
    // vars is held by reference, so the map must outlive the Expr; each use in this file evaluates
    // the Expr within the same statement that supplies the map.
    Expr(const std::string& text, const std::map<std::string, long long>& vars) : s_(text), vars_(vars) {}
    // Parsing descends from comparison through sum and product to atom; any throw below, and any
    // text left unread after the expression, give no value, so "1 2" or "3)" yield nullopt.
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
    // Only the space character is skipped, so a tab inside an expression is rejected as a bad
    // character.
    void Skip() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    // Comparisons give 1 or 0, for defaults that differ by row.
    long long Compare() {
        long long v = Sum();
        Skip();
        // The two-character operators are tried before "<" and ">" so that "<=" is not read as "<"
        // followed by "=". Only one comparison is taken: in "1<2<3" the second "<" is left unread
        // and Eval yields nothing.
        for (const char* op : {"<=", ">=", "==", "!=", "<", ">"}) {
            size_t n = std::char_traits<char>::length(op);
            if (s_.compare(pos_, n, op) == 0) {
                pos_ += n;
                long long r = Sum();
                std::string o(op);
                // The bool result converts to 1 or 0.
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
    // + and - group to the left: "8-3-2" is (8-3)-2 = 3.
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
                // Division or remainder by zero throws, which Eval turns into no value.
                if (op != '*' && r == 0) throw std::runtime_error("division by zero");
                // / and % follow C++ integer rules, truncating toward zero: "7/2" is 3 and "-7%3"
                // is -1.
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
        // Unary minus applies to the next atom only, so it binds tighter than * and /: "-2*3" is
        // (-2)*3.
        if (c == '-') {
            ++pos_;
            return -Atom();
        }
        // Digits accumulate left to right: "12" gives 1*10+2.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            long long v = 0;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                v = v * 10 + (s_[pos_++] - '0');
            return v;
        }
        // A name starts with a letter and runs over letters and digits, so "i2" is one name; a
        // name missing from vars fails the whole expression.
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

}  // namespace

// A new parser is made per call because Expr keeps its read position.
std::optional<long long> EvalExpr(const std::string& text, const std::map<std::string, long long>& vars) {
    return Expr(text, vars).Eval();
}

// Each brace pair is evaluated on its own: with k bound to 3 and n unbound, "Arm {k+1} of {n}"
// gives "Arm 4 of {n}", keeping the braces for a later pass with more variables bound.
std::string Substitute(const std::string& text, const std::map<std::string, long long>& vars) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            // Braces do not nest: the first '}' after a '{' closes it, and a '{' with no closing
            // '}' copies the rest of the text unchanged.
            size_t j = text.find('}', i);
            if (j == std::string::npos) {
                out += text.substr(i);
                break;
            }
            std::string inner = text.substr(i + 1, j - i - 1);
            auto v = EvalExpr(inner, vars);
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

namespace {

// Reads a source file into lines, expanding "@repeat v=a..b" ... "@end"
// blocks (nestable) and dropping comments and blank lines.
struct SourceLine {
    std::string text;
    // The "file:line" location used in error messages.
    std::string where;
};

// Recursive: each @repeat body is expanded by a nested call with inBlock true, which returns at
// the matching @end with pos just past it. The body is expanded again for each loop value, so a
// nested @repeat sees the outer variable bound. "@repeat k=1..2" around the single line "a{k}"
// yields "a1" and "a2".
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
            // Bounds may use outer variables, either in braces or by name, so "@repeat j=1..{k}"
            // or "@repeat j=1..k" inside a k loop both work.
            auto from = Expr(Substitute(spec.substr(eq + 1, dots - eq - 1), vars), vars).Eval();
            auto to = Expr(Substitute(spec.substr(dots + 2), vars), vars).Eval();
            if (!from || !to) Fail(l.where, "bad @repeat range");
            size_t bodyStart = pos + 1;
            size_t endPos = bodyStart;
            // Each pass restarts at bodyStart with its own copy of vars plus the loop variable, so
            // the binding never reaches lines after @end; endPos keeps where the nested call
            // stopped, which is the same on every pass.
            for (long long v = *from; v <= *to; ++v) {
                auto inner = vars;
                inner[var] = v;
                size_t p = bodyStart;
                auto body = ExpandLines(in, p, inner, true);
                out.insert(out.end(), body.begin(), body.end());
                endPos = p;
            }
            // With from greater than to the loop never runs, yet the body must still be walked to
            // find its @end, so it is expanded once with the variable at 0 and the output dropped;
            // a malformed nested @repeat there still fails.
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
        // Blank lines and lines whose first non-blank character is '#' are dropped, so comments
        // inside a repeat body add nothing to the output.
        if (t.empty() || t[0] == '#') continue;
        // The untrimmed text is kept because tab-separated fields depend on its tabs; each copy
        // made by a repeat keeps the location of its source line.
        out.push_back({Substitute(l.text, vars), l.where});
    }
    // Running out of lines inside a block means an @repeat had no @end.
    if (inBlock) Fail("source", "@repeat without @end");
    return out;
}

std::vector<SourceLine> ReadSource(const fs::path& path) {
    // Read in binary mode and stripped of a trailing '\r' by hand, so files with CRLF and LF
    // endings read the same.
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path.string(), "cannot read");
    std::vector<SourceLine> raw;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Locations number lines from 1 before expansion, so errors point into the source file as
        // written.
        raw.push_back({line, path.filename().string() + ":" + std::to_string(n)});
    }
    size_t pos = 0;
    // The top level starts with no variables bound, and an @end met here fails.
    return ExpandLines(raw, pos, {}, false);
}

// strtod must consume the whole string: "12x" and an empty field fail, while forms strtod accepts,
// such as "1e3" or "-0.5", pass.
double ParseNumber(const std::string& s, const std::string& where) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0') Fail(where, "bad number '" + s + "'");
    return v;
}

// Integers go through the expression parser with no variables, so "2*8" or "(10)" are accepted
// wherever an integer is expected; the result is narrowed to int.
int ParseInt(const std::string& s, const std::string& where) {
    auto v = Expr(s, {}).Eval();
    if (!v) Fail(where, "bad integer '" + s + "'");
    return static_cast<int>(*v);
}

// Each unit key may appear once; unitByKey maps the key to the unit's id, which UnitOf later looks
// up for columns that name a unit.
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
    // cur points into d.enums and is taken again after each push_back, since adding a group may
    // move the vector's elements.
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
            // enumByName maps a name to the group's index in enums, not to its id, so columns
            // reach the texts through d.enums.
            d.enumByName[g.name] = static_cast<int>(d.enums.size() - 1);
            cur = &d.enums.back();
            continue;
        }
        if (!cur) Fail(l.where, "text before @group");
        // Each text line is trimmed, and its value is its position in texts.
        cur->texts.push_back(t);
    }
}

// Only the table rows are read here; each table's column file is read later, once units,
// enumerations and messages are known.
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
        // "-" marks a table with no legacy section; any other value must be one of kSections.
        if (t.section != "-" && SectionIndex(t.section) < 0) Fail(l.where, "unknown section " + t.section);
        d.tables.push_back(t);
    }
}

// The row key every table starts with.
Column KeyColumn(const Table& t) {
    // The key is INTEGER, Kind::Key and has no program code; it becomes a parameter only when a
    // link-column line turns it into one.
    Column key;
    key.name = t.name + "_id";
    key.dataType = "INTEGER";
    key.kind = Kind::Key;
    key.codeExpr = "-";
    return key;
}

// F<significant>/<decimals>: the digits and the radix position.
void ParseFloatType(Column& c, const std::string& type, const std::string& where) {
    // "F7/2" gives significant 7 and radix 7-2-1 = 4; decimals equal to or above the digit count
    // give a negative radix, which ReadColumns rejects.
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
    // The key column is always first, so it takes colBase as its core id.
    t.columns.push_back(KeyColumn(t));
    t.columns.back().where = "key";
    for (auto& l : lines) {
        auto f = SplitTabs(l.text);
        Column c;
        c.where = l.where;
        // A line holding only the key's name restates the key and adds nothing.
        if (f.size() == 1 && t.name + "_id" == f[0]) continue;
        // The link column of a table that lists one record per row: its key is
        // shown as a parameter of its own.
        if (f.size() >= 2 && f[0] == t.name + "_id") {
            // The line's settings go onto the key column, which becomes a parameter ranging
            // 1..maxRows with two significant digits; the range, units and code fields of the line
            // are not read.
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
        // LEGACY lines add no column; they record a code and group that BuildCodes files with no
        // current column.
        if (type == "LEGACY") {
            if (f.size() != 4) Fail(l.where, "LEGACY: name | LEGACY | code | group");
            t.legacyOnly.push_back({c.name, ParseInt(f[2], l.where), ParseInt(f[3], l.where)});
            continue;
        }
        // IDX makes an index column and X, XT and XF plain INTEGER, TEXT and FLOAT columns; none
        // is a parameter or has a code, and an optional third field sets the default, else "0".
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
        // "IP" is tested before the 'I' prefix so that it means IPv4, while "I" or "I5" mean
        // integer.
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
        // "I5" gives 5 significant digits; a bare "I" leaves 0, and the digit count is then worked
        // out from the range below.
        if (c.dataType == "INTEGER" && type.size() > 1) c.significant = ParseInt(type.substr(1), l.where);
        // "@name" gives an enumeration over the group's values 0..n-1 and "@@name" a bit mask of n
        // flags, 0..2^n-1: with 3 texts the maximum is 2 plain or 7 as a mask.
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
            // "a..b" gives both bounds; a single number is the maximum with 0 as the minimum.
            auto dots = range.find("..");
            if (dots != std::string::npos) {
                c.minValue = ParseNumber(range.substr(0, dots), l.where);
                c.maxValue = ParseNumber(range.substr(dots + 2), l.where);
            } else {
                c.minValue = 0;
                c.maxValue = ParseNumber(range, l.where);
            }
            // The digit count comes from the larger magnitude of the bounds: -500..20 gives m =
            // 500 and floor(log10 500)+1 = 3, and a magnitude below 1 gives 1.
            if (c.dataType == "INTEGER" && c.significant == 0) {
                double m = std::max(std::fabs(c.minValue), std::fabs(c.maxValue));
                c.significant = m < 1 ? 1 : static_cast<int>(std::floor(std::log10(m))) + 1;
            }
        }
        if (f[3] != "-") c.unit = UnitOf(d, f[3], l.where);
        // "H" stands for level 6, the same level data columns get.
        c.security = f[4] == "H" ? 6 : ParseInt(f[4], l.where);
        if (c.security < 1 || c.security > 6) Fail(l.where, "security 1..5 or H");
        c.screen = f[5] == "-" ? 0 : ParseInt(f[5], l.where);
        c.codeExpr = f[6];
        // A code written "SECTION:expr" files it under that section instead of the table's:
        // "SYSTEM:12" gives section SYSTEM and expression "12".
        auto colon = c.codeExpr.find(':');
        if (colon != std::string::npos) {
            c.sectionOverride = c.codeExpr.substr(0, colon);
            c.codeExpr = c.codeExpr.substr(colon + 1);
        }
        // '' written in the source stands for an empty default, since an empty field cannot be
        // written between tabs.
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
        // An index column needs only its name and IDX; any further fields on the line are not
        // read.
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
            // The exponent reduces to radix+1, the digits before the point: F7/2 has radix 4, so
            // the range is -99999..99999.
            c.maxValue = std::pow(10.0, c.significant - (c.significant - c.radix - 1)) - 1;
            c.minValue = -c.maxValue;
        } else if (type[0] == 'I') {
            c.dataType = "INTEGER";
            // A bare "I" means 10 digits, giving 0..9999999999.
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
        // Text columns get mask 2 and the others 3, the same split AssignScreensAndMasks uses for
        // text and numeric configuration parameters.
        c.editorMask = c.dataType == "TEXT" ? 2 : 3;
        t.columns.push_back(c);
    }
}

// Ids are a table's base plus a position, so appending columns keeps earlier ids while inserting
// one shifts those after it; the sets are shared by all tables, so overlapping ranges between
// tables fail.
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
        // A table with varBase 500 whose columns are a plain key, parameter A and plain X gives A
        // 500, key 501 and X 502; a key made a parameter by a link-column line would take 500.
        for (auto& c : t.columns)
            if (c.isParam) c.varId = t.varBase + n++;
        for (auto& c : t.columns)
            if (!c.isParam) c.varId = t.varBase + n++;
        for (auto& c : t.columns) {
            if (!coreIds.insert(c.coreId).second) Fail(t.name + "." + c.name, "core_columns id collides");
            if (!varIds.insert(c.varId).second) Fail(t.name + "." + c.name, "var_columns id collides");
            // Var ids must fit 1..65535; core ids are only checked for uniqueness.
            if (c.varId > 65535 || c.varId < 1) Fail(t.name + "." + c.name, "var_columns id out of range");
        }
    }
}

// Masks are set here only for configuration tables, since data columns got theirs when read: keys
// and SHA256 columns 0, text and IPv4 2, others 3.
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
                // Indexes count from 1 per screen across all tables in table and column order, so
                // a screen shared by two tables continues its count into the second.
                c.screenIndex = ++next[c.screen];
            }
        }
    }
}

// Every literal id comes from the fixed bases, so messages must already be read; literal 0 is
// always present with empty English text.
void AssignLiterals(Dictionary& d) {
    d.AddLiteral(0, "placeholder", "");
    for (auto& t : d.tables) t.labelLit = d.AddLiteral(Dictionary::kLitTable + t.id, "table", t.label);
    for (auto& s : d.screens) d.AddLiteral(Dictionary::kLitScreen + s.id, "screen", s.title);
    for (auto& u : d.units) d.AddLiteral(Dictionary::kLitUnit + u.id, "unit", u.text);
    const char* levels[6] = {"Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Hidden"};
    for (int i = 0; i < 6; ++i) d.AddLiteral(Dictionary::kLitSecurity + i + 1, "security", levels[i]);
    for (auto& g : d.enums) {
        // 64 texts per group match the kLitEnum stride: group g's values take 1000+64g up to
        // 1000+64g+63, so group 2 value 5 is 1133.
        if (g.texts.size() > 64) Fail(g.name, "more than 64 texts");
        for (size_t v = 0; v < g.texts.size(); ++v)
            d.AddLiteral(Dictionary::kLitEnum + 64 * g.id + static_cast<int>(v), "enum", g.texts[v]);
    }
    for (size_t m = 0; m < d.messages.size(); ++m)
        d.AddLiteral(Dictionary::kLitMessage + static_cast<int>(m), "message", d.messages[m]);
    // More than 10000 messages would run into the column literals at kLitColumn.
    if (Dictionary::kLitMessage + static_cast<int>(d.messages.size()) > Dictionary::kLitColumn)
        Fail("messages.tab", "more messages than the id range holds");
    for (auto& t : d.tables) {
        for (auto& c : t.columns) {
            if (!c.isParam) continue;
            // Each parameter takes two ids from its var id: var id 500 gives prompt 21000 and help
            // 21001.
            c.descLit = d.AddLiteral(Dictionary::kLitColumn + 2 * c.varId, "prompt", c.description);
            c.helpLit = d.AddLiteral(Dictionary::kLitColumn + 2 * c.varId + 1, "help", c.help);
        }
    }
    // Duplicates catch overlaps between the ranges, such as a screen id of 200 or more landing on
    // the unit base.
    std::set<int> ids;
    for (auto& l : d.literals) {
        if (!ids.insert(l.id).second) Fail("literals", "duplicate literal id " + std::to_string(l.id));
        if (l.id > 65535) Fail("literals", "literal id above 65535");
    }
    // Sorted by id after all kinds are added.
    std::sort(d.literals.begin(), d.literals.end(), [](auto& a, auto& b) { return a.id < b.id; });
}

// The screen's position among the screens of its table (or among the system
// screens): the sub-menu group of the previous generation.
int ScreenGroup(const Dictionary& d, const Table& t, int screen) {
    // The screen's 0-based position in the order its parameters first appear in the table; a
    // screen the table does not use gives 0 as well.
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
            // Only parameters with a code expression get records; data tables and "-" or empty
            // codes are passed over.
            if (!c.isParam || c.codeExpr == "-" || c.codeExpr.empty()) continue;
            std::string section = c.sectionOverride.empty() ? t.section : c.sectionOverride;
            // Any 'i' in the expression makes the code per instance, evaluated with i from 0 to
            // legacyInstances-1: "200+i" over 3 instances gives 200, 201 and 202.
            bool perInstance = c.codeExpr.find('i') != std::string::npos;
            int count = perInstance ? t.legacyInstances : 1;
            int group = 0;
            // Only these four tables carry a sub-menu group; codes of other tables keep group 0.
            if (t.name == "system_config" || t.name == "arm_config" || t.name == "meter_config" ||
                t.name == "product_config")
                group = ScreenGroup(d, t, c.screen);
            for (int i = 0; i < count; ++i) {
                auto v = Expr(c.codeExpr, {{"i", i}}).Eval();
                if (!v) Fail(c.where, "bad code expression " + c.codeExpr);
                CodeRecord r;
                r.order = static_cast<int>(*v);
                // order keeps the code as written and code wraps past 999: 1005 gives code 5 but
                // sorts after 999.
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
            // Legacy-only records take the table's section, never an override, and keep instance
            // 0.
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
        // Duplicates are judged on the written value, so 5 and 1005 may share a section; records
        // with no section are not checked.
        if (!seen.insert({r.section, r.order}).second)
            Fail(r.table + "." + r.column, "program code " + std::to_string(r.order) + " used twice in " + r.section);
    }
}

// registers.tab:
//   @dir class directory instances
//   table column row per_arm        (one variable; "-" for an empty one)
void ReadRegisters(Dictionary& d, const fs::path& dir) {
    // cur points into d.registers and is taken again after each push_back.
    RegDirectory* cur = nullptr;
    for (auto& l : ReadSource(dir / "registers.tab")) {
        std::string t = Trim(l.text);
        // "@classdirs" must be tested before "@dir", since it also starts with "@dir"; it sets how
        // many directories the class may have, which CheckRegisters enforces.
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
        // A lone "-" keeps an empty slot so the variables after it stay in their positions.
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

// Plain text lines, read as written: no expressions, and blank lines and
// '#' comments passed over.
std::vector<SourceLine> ReadTextLines(const fs::path& path) {
    // Unlike ReadSource there is no @repeat and no brace substitution, so a '{' in a message stays
    // as written; only lines whose very first character is '#' are comments.
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path.string(), "cannot read");
    std::vector<SourceLine> lines;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.push_back({line, path.filename().string() + ":" + std::to_string(n)});
    }
    return lines;
}

// The display texts shown on the controller must fit its text tables:
// printable ASCII only.
void CheckPlainText(const std::string& text, const std::string& where) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            Fail(where, "text is not printable ASCII");
}

// messages.tab: one display message per line.
void ReadMessages(Dictionary& d, const fs::path& dir) {
    std::set<std::string> seen;
    for (auto& l : ReadTextLines(dir / "messages.tab")) {
        // Trimmed before the checks, so surrounding blanks neither count nor make two messages
        // differ.
        const std::string text = Trim(l.text);
        CheckPlainText(text, l.where);
        if (text.empty()) Fail(l.where, "empty message");
        if (!seen.insert(text).second) Fail(l.where, "message listed twice");
        // A message's position in this list is its offset from kLitMessage.
        d.messages.push_back(text);
    }
}

void CheckRegisters(const Dictionary& d) {
    std::set<std::pair<int, int>> seen;
    for (auto& r : d.registers) {
        // A class and directory pair may appear once, and the directory number must be below the
        // count its class was given by @classdirs; a class with no @classdirs line fails.
        if (!seen.insert({r.cls, r.dir}).second) Fail("registers", "directory listed twice");
        auto n = d.registerDirCount.find(r.cls);
        if (n == d.registerDirCount.end() || r.dir >= n->second) Fail("registers", "directory outside its class");
        static const std::set<int> allowed = {0, 2, 6, 10, 24, 50, 100, 121};
        if (!allowed.count(r.instances)) Fail("registers", "instance count not allowed");
        // The 256 limit counts "-" placeholders too.
        if (r.entries.size() > 256) Fail("registers", "more than 256 variables in a directory");
    }
}

}  // namespace

std::vector<std::string> ReadLegacyLiterals(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& l : ReadTextLines(dir / "legacy_literals.tab")) {
        // Each line is "number|text"; the text after the bar is kept untrimmed, so leading blanks
        // belong to the literal.
        const size_t bar = l.text.find('|');
        if (bar == std::string::npos) Fail(l.where, "number | text");
        const int number = ParseInt(Trim(l.text.substr(0, bar)), l.where);
        // Numbers must count 0, 1, 2 and so on in file order, so a literal's number is its index
        // in out.
        if (number != static_cast<int>(out.size())) Fail(l.where, "literal numbers must run from 0 without a gap");
        const std::string text = l.text.substr(bar + 1);
        CheckPlainText(text, l.where);
        if (text.size() > 135) Fail(l.where, "longer than 135 characters");
        out.push_back(text);
    }
    if (out.size() != static_cast<size_t>(kLegacyLiteralCount))
        Fail("legacy_literals.tab", "holds " + std::to_string(out.size()) + " literals, not " +
                                        std::to_string(kLegacyLiteralCount));
    // Rows that stored translation files and the import rely on.
    const std::pair<int, const char*> fixed[] = {
        {0, "Tarnwick III Ready"}, {1, "Press SET key"}, {2, "Printing"},   {3, "Please Card In"},
        {4, "Invalid Card"},       {5, "Card-In Required"}, {6, "Archiving Data"}, {11, ""},
        {100, "Load Arm 6"},       {4566, "Rejected"},      {4574, "LAST LITERAL"}};
    // Each fixed row is compared with the exact text, and row 11 must be empty.
    for (auto& [row, text] : fixed)
        if (out[static_cast<size_t>(row)] != text)
            Fail("legacy_literals.tab", "literal " + std::to_string(row) + " must be \"" + text + "\"");
    return out;
}

// The order is needed: units and enumerations before the columns that name them, messages before
// AssignLiterals, var ids before the column literals built on them, and screens and tables before
// codes; registers are read last and checked once all are in.
Dictionary ReadDictionary(const fs::path& dir) {
    Dictionary d;
    ReadUnits(d, dir);
    ReadScreens(d, dir);
    ReadEnums(d, dir);
    ReadTables(d, dir);
    ReadMessages(d, dir);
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
    return d;
}

}  // namespace dictgen
