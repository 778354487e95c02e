// One help page per configuration parameter, from the dictionary's own texts,
// named "<table>-<column>.htm" as the program's F1 asks for it, and an index.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "DictModel.h"

namespace fs = std::filesystem;

namespace dictgen {

namespace {

// Escapes the four characters that would break HTML text or a double-quoted attribute. Every other
// byte, including multibyte UTF-8, passes through unchanged.
std::string Html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Whole values below 1e15 print with no decimal point, so 100.0 gives "100". Fractions and larger
// whole values go through %g, so 0.5 gives "0.5" and 1e20 gives "1e+20".
std::string Number(double v) {
    char buf[64];
    if (std::floor(v) == v && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Linear search that returns the first group with a matching id, or null when there is none.
const EnumGroup* EnumById(const Dictionary& d, int id) {
    for (const auto& e : d.enums)
        if (e.id == id) return &e;
    return nullptr;
}

const Unit* UnitById(const Dictionary& d, int id) {
    for (const auto& u : d.units)
        if (u.id == id) return &u;
    return nullptr;
}

// Rows marked legacyOnly are skipped, and the first remaining match for this table and column
// wins. The code is zero-padded to three digits, so code 7 in section "A" gives "A 007". If
// nothing matches, the result is empty and Row leaves the line out.
std::string ProgramCode(const Dictionary& d, const Table& t, const Column& c) {
    for (const auto& r : d.codes) {
        if (r.legacyOnly || r.table != t.name || r.column != c.name) continue;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%03d", r.code);
        return r.section + " " + buf;
    }
    return {};
}

// One test decides both which pages are written and which index links exist, so every link has its
// page.
bool Documented(const Table& t, const Column& c) {
    return t.type == "parameters" && c.isParam && c.kind != Kind::Key && c.editorMask != 0;
}

// An empty value writes no row at all, which is how optional fields drop off a page.
void Row(std::ostream& o, const char* name, const std::string& value) {
    if (value.empty()) return;
    o << "<tr><th>" << name << "</th><td>" << value << "</td></tr>\n";
}

std::string Page(const Dictionary& d, const Table& t, const Column& c) {
    std::ostringstream o;
    const std::string title = c.description.empty() ? c.name : c.description;
    o << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << Html(title) << "</title></head>\n<body>\n"
      << "<h1>" << Html(title) << "</h1>\n";
    if (!c.help.empty()) o << "<p>" << Html(c.help) << "</p>\n";
    o << "<table>\n";
    Row(o, "Table", Html(t.label.empty() ? t.name : t.label));
    Row(o, "Column", Html(c.name));
    // An enum group takes precedence over the data type, and its choices are listed numbered from
    // zero.
    if (const EnumGroup* e = c.enumGroup ? EnumById(d, c.enumGroup) : nullptr) {
        std::string list = "<ol start=\"0\">";
        for (const auto& text : e->texts) list += "<li>" + Html(text) + "</li>";
        Row(o, "Choices", list + "</ol>");
    } else if (c.dataType == "INTEGER" || c.dataType == "FLOAT") {
        Row(o, "Range", Number(c.minValue) + " to " + Number(c.maxValue));
    } else if (c.dataType == "TEXT") {
        Row(o, "Length", "up to " + Number(c.maxValue) + " characters");
    } else {
        Row(o, "Format", Html(c.dataType == "IPv4" ? "IP address" : c.dataType));
    }
    if (const Unit* u = c.unit ? UnitById(d, c.unit) : nullptr) Row(o, "Units", Html(u->text));
    // Security level 6 and above reads as hidden. Lower levels are shown by number, so 3 gives
    // "Level 3".
    Row(o, "Security level", c.security >= 6 ? "hidden (read only)" : "Level " + std::to_string(c.security));
    Row(o, "Program code", Html(ProgramCode(d, t, c)));
    // A default of "-" counts as no default and removes the row.
    Row(o, "Default", Html(c.defaultValue == "-" ? std::string() : c.defaultValue));
    o << "</table>\n</body></html>\n";
    return o.str();
}

// Writes only what changed, so a rebuild touches nothing it need not.
void WriteIfChanged(const fs::path& path, const std::string& text) {
    // An unreadable or missing file just falls through to a fresh write.
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == text) return;
    }
    // The file is truncated and rewritten in place. Errors are checked only after the flush, so a
    // failed write is reported through Fail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) Fail(path.string(), "write failed");
}

}  // namespace

void WriteHelpPages(const Dictionary& d, const fs::path& folder) {
    fs::create_directories(folder);
    std::ostringstream index;
    index << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Parameters</title></head>\n<body>\n"
          << "<h1>Parameters</h1>\n";
    for (const auto& t : d.tables) {
        bool any = false;
        for (const auto& c : t.columns) {
            if (!Documented(t, c)) continue;
            // A table's heading and list open only at its first documented column, so tables
            // without one leave nothing in the index.
            if (!any) index << "<h2>" << Html(t.label.empty() ? t.name : t.label) << "</h2>\n<ul>\n";
            any = true;
            // The name is built from the raw table and column names, for example "net-port.htm".
            // It is escaped only inside the href.
            const std::string file = t.name + "-" + c.name + ".htm";
            WriteIfChanged(folder / file, Page(d, t, c));
            index << "<li><a href=\"" << Html(file) << "\">" << Html(c.description.empty() ? c.name : c.description)
                  << "</a></li>\n";
        }
        if (any) index << "</ul>\n";
    }
    index << "</body></html>\n";
    // Written last: the build waits on it, so it stands for the whole set.
    WriteIfChanged(folder / "index.htm", index.str());
}

}  // namespace dictgen
