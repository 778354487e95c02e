/*
 * Copies items of the configuration tree into a flat block of fixed-size binary records and pastes
 * such blocks back. Each record holds, little-endian, a table id, a slot, a parameter id, a
 * subdirectory index, a security level and a zero-terminated UTF-16 text field. CopyWalk walks a
 * TreeBranch, choosing the table and slot each subdirectory's values are recorded under, and stops
 * at the first value too long to encode. PasteConfigBlock decodes a block and rejects all of it
 * when any record is malformed. PasteConfigData maps each record onto a directory, subdirectory,
 * row and parameter of the target document, counting what was set, skipped or refused.
 */
#include "views/ConfigClipboard.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "document/ConfigDocument.h"
#include "model/Param.h"
#include "model/ValueRules.h"
#include "platform/Utf16.h"

namespace ferrolyn {

namespace {

// The synthetic root and communications directories carry this id; no
// table of the dictionary has it.
constexpr int kSyntheticId = 999;
// Injectors per recipe: the injectors of recipe r are subdirectories 44r to 44r+43 of the
// recipe-injector directory.
constexpr int kRecipeInjectors = 44;

bool IsTable(const CDirectory* d, std::string_view table) {
    return d && d->GetId() != kSyntheticId && d->TableName() == table;
}

bool IsScreenTable(const CDirectory* d) {
    return IsTable(d, "system_config") || IsTable(d, "arm_config") || IsTable(d, "meter_config") ||
           IsTable(d, "product_config");
}

// A directory that stands for one row of its table: its items copy and
// paste that row, whichever item of it is chosen.
bool IsRowDirectory(const CDirectory* d) { return IsScreenTable(d) || IsTable(d, "bay_config"); }

// Unlike IsTable, this accepts the synthetic id, which the communications directory carries.
bool IsCommDirectory(const CDirectory* d) { return d && d->TableName() == "comm_config"; }

// Any node whose kind is not kDirectory is taken as a subdirectory and gives its parent directory.
const CDirectory* DirectoryOf(const CDirBase* node) {
    if (!node) return nullptr;
    if (node->GetKind() == CDirBase::kDirectory) return static_cast<const CDirectory*>(node);
    return static_cast<const CSubdirectory*>(node)->Parent();
}

const CSubdirectory* AsSubdirectory(const CDirBase* node) {
    return node && node->GetKind() == CDirBase::kSubdirectory ? static_cast<const CSubdirectory*>(node) : nullptr;
}

const CDirectory* AsDirectory(const CDirBase* node) {
    return node && node->GetKind() == CDirBase::kDirectory ? static_cast<const CDirectory*>(node) : nullptr;
}

// Gives an empty string when there are no parameters; the static keeps the returned reference
// valid.
const std::string& FirstColumn(const CSubdirectory& s) {
    static const std::string none;
    return s.GetFirstParam() && s.GetParamCount() > 0 ? s.GetFirstParam()->ColumnName() : none;
}

template <typename F>
void ForEachParam(const CSubdirectory& s, F f) {
    for (CParam& p : s.Params()) f(p);
}

// Little-endian: Put16(p, 0x1234) writes 0x34 and then 0x12.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// False when the field is not a text that a copy writes.
bool DecodeText(const uint8_t* field, std::string& text) {
    text.clear();
    // Reads the field starting at record offset 14, one 16-bit unit at a time, until the first
    // zero unit.
    for (size_t k = 0; k < kConfigClipTextUnits; ++k) {
        const char16_t u = static_cast<char16_t>(Get16(field + 2 * k));
        if (u == 0) return true;
        // A high surrogate must be followed by a low one inside the field. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (k + 1 >= kConfigClipTextUnits) return false;
            const char16_t low = static_cast<char16_t>(Get16(field + 2 * (k + 1)));
            if (low < 0xDC00 || low > 0xDFFF) return false;
            AppendUtf8(text, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
            ++k;
            continue;
        }
        // A low surrogate with no high one before it makes the field malformed.
        if (u >= 0xDC00 && u <= 0xDFFF) return false;
        AppendUtf8(text, u);
    }
    return false;  // 120 units without the terminating zero
}

}  // namespace

bool EncodeClipRecord(const ConfigClipRecord& r, std::vector<uint8_t>& out) {
    const std::u16string text = Utf8ToUtf16(r.text);
    // The limit counts UTF-16 units, so a character outside the BMP counts as two. When the text
    // is too long, nothing is appended to out.
    if (text.size() > kConfigClipMaxTextUnits) return false;
    // The record is zero-filled, so the unit after the text is its terminator and any unused units
    // are 0.
    std::array<uint8_t, kConfigClipRecordSize> rec{};
    Put16(&rec[0], r.tableId);
    Put16(&rec[2], r.slot);
    Put32(&rec[4], r.paramId);
    // A negative index is stored as its two's complement and restored by the int32_t cast when the
    // record is decoded.
    Put32(&rec[8], static_cast<uint32_t>(r.subdirectoryIndex));
    Put16(&rec[12], static_cast<uint16_t>(r.securityLevel));
    for (size_t k = 0; k < text.size(); ++k) Put16(&rec[14 + 2 * k], static_cast<uint16_t>(text[k]));
    out.insert(out.end(), rec.begin(), rec.end());
    return true;
}

ClipDecodeResult DecodeClipBlock(const uint8_t* data, size_t size) {
    ClipDecodeResult result;
    if (!data) return result;
    // Trailing bytes that are fewer than one record are ignored.
    for (size_t at = 0; at + kConfigClipRecordSize <= size; at += kConfigClipRecordSize) {
        const uint8_t* rec = data + at;
        // An all-zero record ends the block, and anything after it is not read.
        if (std::all_of(rec, rec + kConfigClipRecordSize, [](uint8_t b) { return b == 0; })) break;
        ConfigClipRecord r;
        r.tableId = Get16(rec);
        r.slot = Get16(rec + 2);
        r.paramId = Get32(rec + 4);
        r.subdirectoryIndex = static_cast<int32_t>(Get32(rec + 8));
        r.securityLevel = static_cast<int16_t>(Get16(rec + 12));
        // A security level outside 0 to 5, or a text that does not decode, discards every record
        // read so far.
        if (r.securityLevel < 0 || r.securityLevel > 5 || !DecodeText(rec + 14, r.text)) {
            result.records.clear();
            result.status = ClipDecodeStatus::kMalformed;
            return result;
        }
        result.records.push_back(std::move(r));
    }
    // kEmpty when the block starts with an all-zero record or is shorter than one record.
    result.status = result.records.empty() ? ClipDecodeStatus::kEmpty : ClipDecodeStatus::kOk;
    return result;
}

// Records where a copy came from, so that CanPasteOn can match its kind and directory. A null node
// leaves valid false.
ConfigClipSource MakeClipSource(const CDirBase* node, uintptr_t document) {
    ConfigClipSource source;
    const CDirectory* d = DirectoryOf(node);
    if (!d) return source;
    source.valid = true;
    source.document = document;
    source.kind = node->GetKind();
    source.directoryId = d->GetId();
    if (const CSubdirectory* s = AsSubdirectory(node)) source.subdirectoryIndex = s->GetIndex();
    return source;
}

// ------------------------------------------------------------------- copy

namespace {

class CopyWalk {
public:
    explicit CopyWalk(const ConfigDocument& doc) : doc_(doc) {}

    void Run(const TreeBranch& branch);
    // Callable only on an rvalue. An error gives a result with the message and no block or count.
    ClipCopyResult Result() && {
        ClipCopyResult r;
        if (!error_.empty()) {
            r.error = std::move(error_);
            return r;
        }
        r.block = std::move(block_);
        r.recordCount = count_;
        return r;
    }

private:
    // The table a subdirectory's records belong to when its first column
    // links it to another table; 0 when it does not.
    int LinkedTable(const CSubdirectory& s, bool withInjNo) const;
    // One record per parameter at slot; skipEmpty leaves out empty values.
    void Subdirectory(const CSubdirectory& s, int slot, int table, bool skipEmpty);
    void Directory(const CDirectory& d, bool loadArmLayoutByRow);
    void LinkedWalk(const CSubdirectory& first, int table);
    void CopySubdirectoryItem(const TreeBranch& branch, const CSubdirectory& s0);
    bool Failed() const { return !error_.empty(); }

    const ConfigDocument& doc_;
    std::vector<uint8_t> block_;
    size_t count_ = 0;
    std::string error_;
};

int CopyWalk::LinkedTable(const CSubdirectory& s, bool withInjNo) const {
    const std::string& column = FirstColumn(s);
    const CDirectory* linked = nullptr;
    // inj_no counts as a link only when withInjNo is set; the subdirectory-item copy sets it and
    // LinkedWalk does not.
    if (column == "user_alarm_config_id") linked = doc_.GetUserAlarmDirectory();
    else if (column == "serial_port_config_id") linked = doc_.GetSerialPortDirectory();
    else if (column == "injector_config_id") linked = doc_.GetInjectorDirectory();
    else if (column == "inj_fc_config_id") linked = doc_.GetInjFcDirectory();
    else if (withInjNo && column == "inj_no") linked = doc_.GetRecipeInjDirectory();
    else return 0;
    // A document without the well-known directory still names the table by
    // the subdirectory's own directory.
    if (!linked) linked = s.Parent();
    // Also 0 when the subdirectory has no parent.
    return linked ? linked->GetId() : 0;
}

void CopyWalk::Subdirectory(const CSubdirectory& s, int slot, int table, bool skipEmpty) {
    ForEachParam(s, [&](const CParam& p) {
        if (Failed()) return;
        const std::string& value = p.GetValue(slot);
        if (skipEmpty && value.empty()) return;
        ConfigClipRecord r;
        // The table id and the slot are cut to 16 bits to fit the record.
        r.tableId = static_cast<uint16_t>(table);
        r.slot = static_cast<uint16_t>(slot);
        r.paramId = p.GetId();
        r.subdirectoryIndex = s.GetIndex();
        r.securityLevel = static_cast<int16_t>(p.GetSecurityLevel());
        r.text = value;
        if (!EncodeClipRecord(r, block_)) {
            // Cutting the value would paste a different value than was copied.
            const CDirectory* d = s.Parent();
            error_ = "The copy operation cannot be completed: the value of " +
                     (d ? d->DisplayName() + " " : std::string()) + p.GetDisplayName() + " is longer than " +
                     std::to_string(kConfigClipMaxTextUnits) + " characters.";
            // Returns from this parameter only; Failed() then skips every remaining parameter.
            return;
        }
        ++count_;
    });
}

void CopyWalk::Directory(const CDirectory& d, bool loadArmLayoutByRow) {
    // Row directories record every subdirectory at the directory's current row, and other
    // directories at each subdirectory's own index. load_arm_layout goes by row only for the item
    // that Run copies itself.
    const bool byRow = IsRowDirectory(&d) || (loadArmLayoutByRow && IsTable(&d, "load_arm_layout"));
    for (int i = 0; i < d.GetSubdirectoryCount() && !Failed(); ++i) {
        const CSubdirectory* s = d.GetSubdirectory(i);
        if (s) Subdirectory(*s, byRow ? d.GetCurrentRow() : s->GetIndex(), d.GetId(), false);
    }
}

void CopyWalk::LinkedWalk(const CSubdirectory& first, int table) {
    for (const CSubdirectory* s = &first; s && !Failed(); s = s->GetNext()) {
        // The chain runs through the following siblings until a comm_config or inj_sys_config
        // subdirectory.
        if (s->Name() == "comm_config" || s->Name() == "inj_sys_config") break;
        // A link column switches the table, and the subdirectories after it keep that table until
        // another link appears.
        if (int linked = LinkedTable(*s, false)) table = linked;
        Subdirectory(*s, s->GetIndex(), table, true);
    }
}

void CopyWalk::CopySubdirectoryItem(const TreeBranch& branch, const CSubdirectory& s0) {
    const CDirectory* d = s0.Parent();
    if (!d) return;
    if (IsRowDirectory(d)) {
        Subdirectory(s0, d->GetCurrentRow(), d->GetId(), false);
        return;
    }
    int table = d->GetId();
    int injectorRows = 0;
    // Copies s and, unless only is set, the ones after it; false once the
    // recipe-injector limit has ended the copy.
    auto run = [&](const CSubdirectory* s, bool only) {
        for (; s && !Failed(); s = only ? nullptr : s->GetNext()) {
            // injectorRows counts across both calls of run, so the 45th inj_no subdirectory ends
            // the whole copy, recipe injectors included.
            if (FirstColumn(*s) == "inj_no" && ++injectorRows > kRecipeInjectors) return false;
            if (int linked = LinkedTable(*s, true)) table = linked;
            Subdirectory(*s, s->GetIndex(), table, false);
        }
        return true;
    };
    // For these tables only the chosen subdirectory is copied; for the others the copy continues
    // through the following subdirectories.
    const bool single = IsTable(d, "pulse_in_config") || IsTable(d, "pulse_out_config") ||
                        IsTable(d, "dig_in_config") || IsTable(d, "dig_out_config") ||
                        IsTable(d, "analog_io_config") || IsTable(d, "recipe_config");
    if (!run(&s0, single)) return;
    // The table is still the recipe directory's own id only when no link column in the chain
    // changed it.
    if (d == doc_.GetRecipeDirectory() && table == d->GetId()) {
        // A recipe row goes with its injectors: those of its "Recipe
        // Injectors" item, or by row when the tree has no such item.
        const CSubdirectory* injectors = nullptr;
        for (const TreeBranch& child : branch.children)
            if (const CSubdirectory* s = AsSubdirectory(child.node);
                s && s->Parent() == doc_.GetRecipeInjDirectory())
                injectors = s;
        if (!injectors && doc_.GetRecipeInjDirectory())
            injectors = doc_.GetRecipeInjDirectory()->GetSubdirectory(kRecipeInjectors * s0.GetIndex());
        // The chain continues from the first injector through the subdirectories after it; the
        // counter in run ends it after 44 inj_no subdirectories in total.
        if (injectors && s0.GetIndex() >= 0) run(injectors, false);
    }
}

// A subdirectory item copies its own chain. A directory item records itself, then its child
// directories and their child directories. Subdirectory children are walked as linked chains only
// under the alarm, injector-system or communications directories.
void CopyWalk::Run(const TreeBranch& branch) {
    if (const CSubdirectory* s0 = AsSubdirectory(branch.node)) {
        CopySubdirectoryItem(branch, *s0);
        return;
    }
    const CDirectory* d = AsDirectory(branch.node);
    // A recipe_config directory item copies nothing at all.
    if (!d || !CanCopy(d)) return;
    Directory(*d, true);
    auto linkedParent = [this](const CDirectory* e) {
        return e == doc_.GetAlarmDirectory() || e == doc_.GetInjSysDirectory() || IsCommDirectory(e);
    };
    for (const TreeBranch& c : branch.children) {
        if (Failed()) return;
        if (const CSubdirectory* s = AsSubdirectory(c.node)) {
            if (linkedParent(d)) LinkedWalk(*s, d->GetId());
            continue;
        }
        const CDirectory* e = AsDirectory(c.node);
        if (!e) continue;
        Directory(*e, false);
        for (const TreeBranch& g : c.children) {
            if (Failed()) return;
            if (const CSubdirectory* gs = AsSubdirectory(g.node)) {
                if (linkedParent(e)) LinkedWalk(*gs, e->GetId());
            } else if (const CDirectory* f = AsDirectory(g.node)) {
                Directory(*f, false);
            }
        }
    }
}

}  // namespace

// Only a recipe_config directory is refused; every subdirectory and every other directory can be
// copied.
bool CanCopy(const CDirBase* node) {
    if (!node) return false;
    const CDirectory* d = AsDirectory(node);
    return !(d && IsTable(d, "recipe_config"));
}

ClipCopyResult CopyConfigData(const ConfigDocument& doc, const TreeBranch& branch) {
    CopyWalk walk(doc);
    walk.Run(branch);
    return std::move(walk).Result();
}

// ------------------------------------------------------------------ paste

bool CanPasteOn(const ConfigClipSource& source, const CDirBase* target) {
    // The target must have the source's kind and directory id. A directory, or a subdirectory of a
    // directory with two or more rows, takes any paste; otherwise the subdirectory index must
    // match too.
    if (!source.valid) return false;
    const CDirectory* d = DirectoryOf(target);
    if (!d) return false;
    if (source.kind != target->GetKind() || source.directoryId != d->GetId()) return false;
    if (target->GetKind() == CDirBase::kDirectory || d->GetMaxRows() >= 2) return true;
    return source.subdirectoryIndex == static_cast<const CSubdirectory*>(target)->GetIndex();
}

namespace {

// The directory among the target item's children (and the children of its
// meter children) that takes a record of another table.
CDirectory* FindChildDirectory(const TreeBranch& branch, int tableId, int row) {
    for (const TreeBranch& c : branch.children) {
        auto* e = const_cast<CDirectory*>(AsDirectory(c.node));
        if (!e) continue;
        // Both the table id and the current row must match.
        if (e->GetId() == tableId && e->GetCurrentRow() == row) return e;
        if (IsTable(e, "meter_config")) {
            for (const TreeBranch& g : c.children) {
                auto* f = const_cast<CDirectory*>(AsDirectory(g.node));
                if (f && f->GetId() == tableId && f->GetCurrentRow() == row) return f;
            }
        }
    }
    return nullptr;
}

// Ids of the tables whose records keep their own slot on a subdirectory
// paste: the screen tables and the tables reached through a link column.
std::vector<int> OwnSlotTables(const ConfigDocument& doc) {
    std::vector<int> ids;
    // Gives one id per matching directory, so a table with several directories adds several ids.
    for (const auto& d : doc.Directories()) {
        for (const char* t : {"system_config", "arm_config", "meter_config", "product_config", "bay_config", "user_alarm_config",
                              "serial_port_config", "injector_config", "inj_fc_config"})
            if (IsTable(d.get(), t)) ids.push_back(d->GetId());
    }
    return ids;
}

}  // namespace

ClipPasteResult PasteConfigData(ConfigDocument& doc, const TreeBranch& branch,
                                const std::vector<ConfigClipRecord>& records) {
    ClipPasteResult result;
    if (records.empty() || !branch.node) return result;

    const CSubdirectory* ts = AsSubdirectory(branch.node);
    auto* td = const_cast<CDirectory*>(DirectoryOf(branch.node));
    if (!td) return result;
    // n is the row the values are written to: the current row for a directory or a row directory,
    // otherwise the target subdirectory's index.
    int n = ts ? (IsRowDirectory(td) ? td->GetCurrentRow() : ts->GetIndex()) : td->GetCurrentRow();
    // The synthetic load_arm_layout root item.
    if (td->GetId() == kSyntheticId && td->TableName() == "load_arm_layout") {
        // The root stands for the layout directory after it.
        td = td->GetNext();
        if (!td) return result;
    }
    // The first record decides whether the block fits the target. On a mismatch nothing is applied
    // and kPasteInvalidText is reported.
    if (records.front().tableId != td->GetId()) {
        result.message = kPasteInvalidText;
        return result;
    }
    result.applied = true;

    const bool armLike = IsTable(td, "arm_config") || IsTable(td, "meter_config") || IsTable(td, "product_config");
    // Copying arm 1 (slot 1) onto arm 3 (current row 3) gives an offset of -2 and a child shift of
    // -12. A meter copied at slot 7 then looks for row 7 + 12 = 19, which is 6·3 + 1.
    const int rowOffset = static_cast<int>(records.front().slot) - td->GetCurrentRow();
    // Below an arm the meters and products of arm a are rows 6a..6a+5, so an
    // arm moves them by six rows per arm; below a meter they move with it.
    const int childShift = IsTable(td, "arm_config") ? 6 * rowOffset : rowOffset;
    const bool recipeRowTarget = ts && FirstColumn(*ts) == "recipe_used";
    const std::vector<int> ownSlot = OwnSlotTables(doc);

    for (const ConfigClipRecord& r : records) {
        CDirectory* dest = td;
        // Under an arm, meter or product target, a record of another table goes to the child
        // directory at the shifted row.
        if (r.tableId != td->GetId() && armLike) {
            dest = FindChildDirectory(branch, r.tableId, static_cast<int>(r.slot) - childShift);
            if (!dest) {
                // Nothing under the target takes it; another directory of the
                // same table would be the wrong meter or product.
                ++result.recordsSkipped;
                continue;
            }
            n = dest->GetCurrentRow();
        }
        CDirectory* dd = nullptr;
        // Takes the first directory of the record's table that is at dest's current row, or one
        // with row subdirectories that is not a row directory. Synthetic-id directories count only
        // when they are comm_config.
        for (CDirectory* d = doc.GetFirstDirectory(); d; d = d->GetNext()) {
            if (d->GetId() != r.tableId) continue;
            if (d->GetId() == kSyntheticId && d->TableName() != "comm_config") continue;
            if (d->GetCurrentRow() == dest->GetCurrentRow() || (d->HasRowSubdirectories() && !IsRowDirectory(d))) {
                dd = d;
                break;
            }
        }
        if (!dd) {
            // One record this document has no place for does not cost the
            // user the rest of the paste.
            ++result.recordsSkipped;
            continue;
        }
        CSubdirectory* sd = r.subdirectoryIndex >= 0 ? dd->GetSubdirectory(r.subdirectoryIndex) : nullptr;
        if (!sd) {
            ++result.recordsSkipped;
            continue;
        }
        const bool recipe = IsTable(dd, "recipe_config");
        const bool recipeInj = IsTable(dd, "recipe_inj_config");
        // The steps below choose n in order, and a later step overrides an earlier one.
        if (IsTable(dest, "system_config")) n = dest->GetCurrentRow();
        if (dd->HasRowSubdirectories() && !recipe && !recipeInj && !IsRowDirectory(dd)) n = sd->GetIndex();
        // On a subdirectory target, a record of a table that does not keep its own slot is written
        // at the target's index.
        if (ts && std::find(ownSlot.begin(), ownSlot.end(), r.tableId) == ownSlot.end()) n = ts->GetIndex();
        if (recipeInj) {
            // Injector k of the copied recipe goes to injector k of the target
            // recipe, whatever order the records come in.
            const int k = r.subdirectoryIndex % kRecipeInjectors;
            // A directory target keeps the copied index.
            if (!ts) n = r.subdirectoryIndex;
            else if (recipeRowTarget) n = kRecipeInjectors * ts->GetIndex() + k;
            else n = kRecipeInjectors * (ts->GetIndex() / kRecipeInjectors) + k;
        }
        CParam* p = sd->FindParam(r.paramId);
        if (!p) {
            ++result.recordsSkipped;
            continue;
        }
        // The low byte is read as signed, so 0xFF gives -1, which is accepted; decoded blocks
        // carry only 0 to 5.
        const int level = static_cast<int8_t>(r.securityLevel & 0xFF);
        // A level out of range, or a value that CheckParamValue rejects, refuses the record
        // without changing the parameter.
        if (level < -1 || level > 5 || !CheckParamValue(*p, r.text).ok) {
            ++result.valuesRefused;
            continue;
        }
        if (p->SetValue(r.text, n)) ++result.valuesSet;
        else ++result.recordsSkipped;
        p->SetSecurityLevel(static_cast<int8_t>(level));
    }
    // The message reports refused values only; skipped records are counted in the result but not
    // reported.
    if (result.valuesRefused > 0)
        result.message = std::to_string(result.valuesRefused) +
                         " pasted values were skipped: they are not valid for their parameters.";
    return result;
}

// A malformed block gives the invalid-paste message with nothing applied. An empty block reaches
// PasteConfigData, which returns an empty result.
ClipPasteResult PasteConfigBlock(ConfigDocument& doc, const TreeBranch& branch, const uint8_t* data, size_t size) {
    ClipDecodeResult decoded = DecodeClipBlock(data, size);
    if (decoded.status == ClipDecodeStatus::kMalformed) {
        ClipPasteResult result;
        result.message = kPasteInvalidText;
        return result;
    }
    return PasteConfigData(doc, branch, decoded.records);
}

}  // namespace ferrolyn
