#pragma once
// The dictionary source as dictgen reads it, and the reader and the two
// writers that turn it into the template's SQL and the legacy code tables.
#include <map>
#include <optional>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

namespace dictgen {

[[noreturn]] void Fail(const std::string& where, const std::string& what);

// Integer expressions: + - * / % comparisons and parentheses over integers
// and bound one-letter variables; nothing when the text is not one.
std::optional<long long> EvalExpr(const std::string& text, const std::map<std::string, long long>& vars);
// Replaces every {expr} whose variables are all bound; leaves the others.
std::string Substitute(const std::string& text, const std::map<std::string, long long>& vars);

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

inline const char* const kSections[7] = {"CONFIG", "SYSTEM", "ARM", "METER", "PRODUCT", "RECIPE", "BAYS"};
inline const char* const kSectionDirs[7] = {"CF", "SY", "AR", "M%d", "P%d", "%02.2d", ""};

inline int SectionIndex(const std::string& s) {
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
    std::vector<std::string> messages;  // messages.tab, in order
    std::vector<CodeRecord> codes;
    std::vector<RegDirectory> registers;
    std::map<int, int> registerDirCount;  // class -> number of directories

    // Literal id plan: fixed bases per kind so ids never move.
    static constexpr int kLitTable = 100;     // + table id
    static constexpr int kLitScreen = 400;    // + screen id
    static constexpr int kLitUnit = 600;      // + unit id
    static constexpr int kLitSecurity = 790;  // + level 1..6
    static constexpr int kLitEnum = 1000;     // + 64 * group + value
    static constexpr int kLitMessage = 10000; // + position in messages.tab
    static constexpr int kLitColumn = 20000;  // + 2 * var id (+1 for help)

    int AddLiteral(int id, const std::string& source, const std::string& english) {
        literals.push_back({id, source, english});
        return id;
    }
};

// Reads and checks the whole source folder, with every id assigned.
Dictionary ReadDictionary(const std::filesystem::path& dir);

// The previous generation's English prompts (legacy_literals.tab), indexed
// by literal number; fails unless the list is complete and its fixed rows
// are as the import expects.
constexpr int kLegacyLiteralCount = 4575;
std::vector<std::string> ReadLegacyLiterals(const std::filesystem::path& dir);
void WriteLegacyLiterals(const std::vector<std::string>& literals, std::ostream& o);

void WriteSql(const Dictionary& d, std::ostream& o);
void WriteCpp(const Dictionary& d, std::ostream& o);
// One page per configuration parameter and an index.htm, into folder.
void WriteHelpPages(const Dictionary& d, const std::filesystem::path& folder);

}  // namespace dictgen
