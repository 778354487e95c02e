// .tw4equ and .EQX (the archive file) and equation.cfg (the controller file).
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "Dump.h"
#include "equations/EquationFile.h"
#include "equations/EquationSet.h"
#include "model/DocumentTypes.h"
#include "platform/CFileHeader.h"

namespace ferrodump {

namespace {

// Prints one equation line as a header, followed by either the comment text or the non-empty slots
// and the expression. Both dump functions call it, and n is the zero-based position in the set.
void PrintLine(std::ostream& out, std::size_t n, const ferrolyn::CEquation& line) {
    char head[96];
    // The head buffer holds 96 bytes, so snprintf cuts a longer header short instead of writing
    // past the buffer.
    std::snprintf(head, sizeof head, "line %zu: target %d (%s) index %d%s\n", n, line.target,
                  ferrolyn::EquationTargetKeyword(line.target), line.index, line.disabled ? " disabled" : "");
    out << head;
    if (line.IsComment()) {
        out << "  text \"" << line.displayText << "\"\n";
        return;
    }
    for (int p = 0; p < ferrolyn::kEquationSlots; ++p) {
        // A slot is skipped only when both kind and operator are zero, even if its operand is
        // non-zero.
        if (line.kind[p] == 0 && line.op[p] == 0) continue;
        char slot[128];
        std::snprintf(slot, sizeof slot, "  slot %d: operand %.17g kind %d operator %d%s\n", p, line.operand[p],
                      line.kind[p], line.op[p] & 0xFF, (line.op[p] & ferrolyn::kNotFlag) ? "+NOT" : "");
        out << slot;
    }
    out << "  expression \"" << line.GetExpressionText() << "\"\n";
}

}  // namespace

void DumpEquationSet(const DumpInput& input) {
    ferrolyn::EquationSet set;
    // The header starts blank and LoadEquationSetBytes fills it through the pointer. If the
    // version is still 0 afterwards, the file is reported as the older layout below.
    ferrolyn::CFileHeader header(0, 0, "", "");
    ferrolyn::LoadEquationSetBytes(input.bytes, set, &header);
    char text[160];
    std::snprintf(text, sizeof text, "header: id 0x%04X version %.9g title \"%s\" copyright \"%s\"\n", header.Id(),
                  static_cast<double>(header.Version()), header.Title().c_str(), header.Copyright().c_str());
    input.out << text;
    input.out << "name \"" << set.Name() << "\", disable all initially " << (set.DisableAllInitially() ? 1 : 0)
              << ", " << set.Lines().size() << " lines" << (header.Version() == 0.0f ? " (older layout)" : "")
              << "\n";
    // For a previous-generation path, the lines are printed as they are stored, without reference
    // translation.
    if (ferrolyn::IsLegacyPath(ferrolyn::DocumentTypeOf(ferrolyn::DocumentKind::EquationSet), input.path))
        input.out << "previous-generation file: references are shown as stored, before translation\n";
    for (std::size_t i = 0; i < set.Lines().size(); ++i) PrintLine(input.out, i, set.Lines()[i]);
}

void DumpControllerEquations(const DumpInput& input) {
    ferrolyn::EquationSet set;
    // Decoding needs the template dictionary. On failure the decoder's message is thrown, and main
    // prints it and exits with 1.
    const ferrolyn::DecodeResult decoded = ferrolyn::DecodeEquationFile(input.bytes, input.Dictionary(), set);
    if (!decoded.ok) throw std::runtime_error(decoded.error);
    const auto& b = input.bytes;
    // These are little-endian readers: the bytes 0x34 0x12 give 0x1234.
    auto u16 = [&b](std::size_t at) { return b[at] | (b[at + 1] << 8); };
    auto u32 = [&b](std::size_t at) {
        return static_cast<unsigned>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (unsigned(b[at + 3]) << 24));
    };
    // After a successful decode, the raw bytes are read again, starting with the record count at
    // offset 24.
    const int count = u16(24);
    char text[200];
    std::snprintf(text, sizeof text, "header: enable %d, version byte %d, size estimate %d, %d records\n", b[20], b[21],
                  u16(22), count);
    input.out << text;
    for (int i = 0; i < count; ++i) {
        // Record i starts at kEquationHeaderSize + i * kEquationRecordSize. Its fields are read at
        // offsets 0 to 45 within the record.
        const std::size_t at = ferrolyn::kEquationHeaderSize + ferrolyn::kEquationRecordSize * static_cast<std::size_t>(i);
        std::snprintf(text, sizeof text,
                      "record %d: no. %d/%d enabled %d tags %02X %02X %02X %02X %02X values %u %u %u %u %u codes %u %u %u %u\n",
                      i, u16(at), u16(at + 2), b[at + 4], b[at + 5], b[at + 6], b[at + 7], b[at + 8], b[at + 9],
                      u32(at + 10), u32(at + 14), u32(at + 18), u32(at + 22), u32(at + 26), u32(at + 30),
                      u32(at + 34), u32(at + 38), u32(at + 42));
        input.out << text;
    }
    // Decoder warnings come after the raw records and before the read-back lines.
    for (const std::string& warning : decoded.warnings) input.out << "warning: " << warning << "\n";
    input.out << "read back as " << set.Lines().size() << " lines:\n";
    for (std::size_t i = 0; i < set.Lines().size(); ++i) {
        PrintLine(input.out, i, set.Lines()[i]);
        // The stored displayText is printed next to the rebuilt expression so the two can be
        // compared.
        input.out << "  shown \"" << set.Lines()[i].displayText << "\"\n";
    }
}

}  // namespace ferrodump
