/*
 * Lays out directories on a print sink in fixed columns, with the line position y and margin x
 * counted in the sink's line height and character width. PrintAllDirectories walks the directory
 * list, PrintDirectory prints a banner and hands each qualifying subdirectory to
 * PrintSubdirectory, and all three pass the same y and x along. PrintSubdirectory loads the
 * program-code cache for the table before its rows, so each row's code comes from the set loaded
 * last. lastHeading lives in the job, so a heading repeats only when it changes.
 */
#include "views/DirectoryPrint.h"

#include <cstdio>

#include "model/Param.h"
#include "model/ParamCodeCache.h"
#include "model/ValueCodec.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {

constexpr int kPageLines = 84;

// Breaks the page when y has passed the last line.
void BreakIfPast(PrintJob& job, int h, int& y) {
    if (y > kPageLines * h) {
        job.sink.NewPage();
        y = 3 * h;
    }
}

void LoadCodes(PrintJob& job, const std::string& tables, int index, bool reload) {
    if (!job.codes.cache || !job.codes.db) return;
    const std::string error = job.codes.cache->Load(*job.codes.db, tables, index, reload);
    // A load error is shown in a message box and printing goes on.
    if (!error.empty()) ShowMessage(error, MB_OK | MB_ICONERROR, 0);
}

std::string Code(const PrintJob& job, const std::string& column) {
    return job.codes.cache ? job.codes.cache->Get(column) : std::string();
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The codes a subdirectory's printout starts with: those the list shows.
void LoadTableCodes(PrintJob& job, const std::string& table, const std::string& subdirectoryName, int r) {
    const std::string tables = CodeTableList(table, subdirectoryName);
    // Matching is by substring, so recipe_inj_config takes the first branch. Recipe and bay tables
    // load index r+1 without reload, meter, arm and product tables load index 1 with reload, and
    // any other table loads r+1 with reload.
    if (Contains(table, "recipe") || Contains(table, "bay")) LoadCodes(job, tables, r + 1, false);
    else if (Contains(table, "meter") || Contains(table, "arm") || Contains(table, "product")) LoadCodes(job, tables, 1, true);
    else LoadCodes(job, tables, r + 1, true);
}

const CParam* FindColumn(const CDirectory* d, const char* column) {
    // The first parameter with that column, searching the subdirectories in order; null for a null
    // directory or no match.
    if (!d) return nullptr;
    for (int n = 0; n < d->GetSubdirectoryCount(); ++n) {
        const CSubdirectory* s = d->GetSubdirectory(n);
        for (const CParam& p : s->Params())
            if (p.ColumnName() == column) return &p;
    }
    return nullptr;
}

bool Unused(const PrintJob& job, const CSubdirectory& s, int r) {
    const std::string& table = s.Parent()->TableName();
    if (table == "recipe_config") {
        const CParam* first = s.GetFirstParam();
        // A recipe row counts as unused when its first parameter reads "0" in that row.
        return first && first->GetValue(r) == "0";
    }
    if (table == "recipe_inj_config") {
        // The document's own recipes decide, not the template's.
        const CParam* used = FindColumn(job.recipeDirectory, "recipe_used");
        // The subdirectory index divided by 44 picks the row of recipe_used; index 90 reads row 2.
        return used && used->GetValue(s.GetIndex() / 44) == "0";
    }
    return false;
}

}  // namespace

bool PrintSubdirectory(PrintJob& job, const CSubdirectory& s, int* yInOut, int* xInOut) {
    const CDirectory* d = s.Parent();
    if (!d || s.GetParamCount() == 0) return true;
    const int h = job.sink.LineHeight();
    const int w = job.sink.CharWidth();
    int y = yInOut ? *yInOut : 2 * h;
    int x = xInOut ? *xInOut : 0;
    // Directories with row subdirectories print the subdirectory's own row; others print the
    // directory's current row.
    const int r = d->HasRowSubdirectories() ? s.GetIndex() : d->GetCurrentRow();

    if (job.options.suppressUnused && Unused(job, s, r)) return true;

    const std::string heading = s.Name() == "Unused Sub" ? d->GetTitle() : s.Name();
    BreakIfPast(job, h, y);
    // Consecutive subdirectories that share a heading print it once.
    if (heading != job.lastHeading) {
        job.sink.Text(x, y, heading);
        job.lastHeading = heading;
        y += 2 * h;
    }

    const std::string& table = d->TableName();
    LoadTableCodes(job, table, s.Name(), r);
    const int suppress = job.options.suppressBelowLvl;
    for (const CParam& param : s.Params()) {
        const CParam* p = &param;
        const std::string& column = p->ColumnName();
        // The feature codes come with the system table's, as in the list:
        // a cache of the feature table alone would blank the system codes.
        if (column == "prompt_mode") LoadCodes(job, "prompt_config", r + 1, false);
        else if (column == "sec_input_1") LoadCodes(job, "security_config", r + 1, false);
        else if (column == "date_entry") LoadTableCodes(job, table, s.Name(), r);

        const int level = p->GetSecurityLevel();
        // With suppress 0 every row prints. Otherwise only levels at or above suppress print, and
        // never level 5: suppress 3 keeps levels 3 and 4.
        if (!(suppress == 0 || (level >= suppress && level != 5))) continue;

        // Codes are right-aligned in four characters, so three-digit codes line up under wider ones.
        const std::string code = FitText(Code(job, column), 4);
        // Trailing blanks move to the front, so "12  " prints as "  12". An all-blank code gives
        // npos + 1, which wraps to 0, so the whole width stays blank.
        const size_t used = code.find_last_not_of(' ') + 1;
        job.sink.Text(x + 3, y, std::string(code.size() - used, ' ') + code.substr(0, used));
        // Columns start at 0, 5, 45 and 77 characters: the 40-character name ends where the
        // 32-character value starts, and the value ends at the level column.
        job.sink.Text(x + 5 * w + 3, y, FitText(p->GetDisplayName(), 40));
        std::string value;
        // The raw number in 4 characters plus its text in 28 fills the same 32 characters as a
        // formatted value.
        if (p->IsEnumerated() && p->GetMaximum() <= static_cast<float>(p->EnumTexts().size())) {
            const std::string& raw = p->GetValue(r);
            value = FitText(raw, 4) + FitText(p->GetEnumText(ParseLeadingInt32(raw)), 28);
        } else {
            value = FitText(p->FormatValue(r), 32);
        }
        job.sink.Text(x + 45 * w + 3, y, value);
        if (job.options.printSecLvl) {
            const int stored = p->GetStoredSecurityLevel();
            // Stored levels 0 to 4 print as 1 to 5; any other value prints N/A.
            job.sink.Text(x + 77 * w + 3, y, stored < 0 || stored > 4 ? "    N/A" : "    " + std::to_string(stored + 1));
        }
        y += h;
        BreakIfPast(job, h, y);
    }
    if (yInOut) *yInOut = y;
    if (xInOut) *xInOut = x;
    return true;
}

bool PrintDirectory(PrintJob& job, const CDirectory& d, int* yInOut, int* xInOut) {
    const int h = job.sink.LineHeight();
    int y = yInOut ? *yInOut : 2 * h;
    int x = xInOut ? *xInOut : 0;
    BreakIfPast(job, h, y);
    job.sink.Text(x, y, "***** " + d.GetTitle() + " Directory *****");
    y += 2 * h;
    const bool bay = d.TableName() == "bay_config";
    for (int n = 0; n < d.GetSubdirectoryCount(); ++n) {
        const CSubdirectory* s = d.GetSubdirectory(n);
        // A subdirectory with nothing visible at the suppress level is left out, heading included.
        if (s->CountVisibleParams(job.options.suppressBelowLvl) == 0) continue;
        // Each bay directory prints its own row only.
        if (bay && n != (d.GetCurrentRow() == 0 ? 0 : 1)) continue;
        if (!PrintSubdirectory(job, *s, &y, &x)) return false;
    }
    y += h;
    if (yInOut) *yInOut = y;
    if (xInOut) *xInOut = x;
    return true;
}

bool PrintAllDirectories(PrintJob& job, const CDirectory* head) {
    const int h = job.sink.LineHeight();
    int x = 0;
    int y = 3 * h;
    for (const CDirectory* d = head; d; d = d->GetNext()) {
        if (d->CountVisibleParams(job.options.suppressBelowLvl) != 0) {
            if (!PrintDirectory(job, *d, &y, &x)) return false;
        } else if (d->TableName() == "arm_config") {
            BreakIfPast(job, h, y);
            job.sink.Text(x, y, "***** " + d->GetTitle(-1) + " *****");
            y += 2 * h;
        }
    }
    return true;
}

}  // namespace ferrolyn
