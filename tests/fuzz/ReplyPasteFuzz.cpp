#include "FuzzTargets.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "FakeTransferHost.h"
#include "link/MiniProtocol.h"
#include "link/ReplyMatch.h"
#include "link/TerminalProtocol.h"
#include "platform/Cp1252.h"
#include "platform/Clock.h"
#include "base/Messages.h"
#include "views/ConfigClipboard.h"

namespace ferrolyn::fuzz {
namespace {

// A stream whose input is the fuzz bytes: reads end in a time-out when they
// run out, writes go nowhere.
class BytesStream : public ComStream {
public:
    explicit BytesStream(std::string input) : ComStream(7734), input_(std::move(input)) {
        status_ = kCommOk;
        enabled_ = 1;
    }
    bool Write(std::string_view) override { return true; }
    std::size_t Read(char* buffer, std::size_t maximum, int terminator) override {
        std::size_t n = 0;
        while (n < maximum) {
            if (pos_ >= input_.size()) {
                status_ = kCommTimeout;
                return 0;
            }
            const char c = input_[pos_++];
            buffer[n++] = c;
            if (terminator >= 0 && static_cast<unsigned char>(c) == terminator) return n;
            if (terminator < 0) return n;
        }
        if (terminator >= 0) {
            status_ = kCommProtocolError;
            return 0;
        }
        return n;
    }
    std::string Describe(int) const override { return "fuzz"; }
    int GetDataBits() const override { return 8; }
    void SetReceiveTimeout(int) override {}
    std::size_t DiscardInput() override { return 0; }
    int ReplyTimeoutMs() const override { return 1000; }
    Clock& GetClock() const override { return clock_; }
    void Close() override { enabled_ = 0; }

private:
    std::string input_;
    std::size_t pos_ = 0;
    mutable FakeClock clock_;
};

const char* const kCommands[] = {"DV meter_config meter_factor 01 ", "XR arm_config low_flow_rate ",
                                 "DC arm_config low_flow_rate 300", "PV CF 001 ", "HI", "LO", "VT R P1"};

std::unique_ptr<TerminalProtocol> Protocol(int framing, std::string bytes) {
    if (framing) return std::make_unique<MiniProtocol>(std::make_unique<BytesStream>(std::move(bytes)), 1, 1);
    return std::make_unique<TerminalProtocol>(std::make_unique<BytesStream>(std::move(bytes)), 0, 1);
}

// The frame a controller at address 1 answers with, in the program's
// character set for the link.
std::string ReplyFrame(int framing, const std::string& reply) {
    const std::string body = "01" + Utf8ToCp1252(reply);
    if (!framing) return "*" + body + "\r\n";
    const std::string checked = body + ETX;
    return STX + checked + static_cast<char>(XorChecksum(checked)) + '\x7F';
}

// A reply taken from the line, sent again by a controller, is taken the same.
void ReplyRoundTrip(int framing, const std::string& reply) {
    std::string again;
    if (Protocol(framing, ReplyFrame(framing, reply))->Receive(again) != kCommOk)
        return Broken("replies_paste", "the reply '" + reply + "' framed again is refused");
    // A byte the character set lacks reads as U+FFFD, which has no byte to
    // go back to: such a reply only has to read the same from then on.
    if (reply.find("\xEF\xBF\xBD") != std::string::npos) {
        std::string third;
        Protocol(framing, ReplyFrame(framing, again))->Receive(third);
        if (third != again) Broken("replies_paste", "the reply '" + again + "' reads back differently");
    } else if (again != reply) {
        Broken("replies_paste", "the reply '" + reply + "' reads back as '" + again + "'");
    }
}

void Replies(const std::string& bytes) {
    for (int framing = 0; framing < 2; ++framing) {
        std::unique_ptr<TerminalProtocol> p = Protocol(framing, bytes);
        std::string reply;
        for (int i = 0; i < 4; ++i) {
            reply.clear();
            const int status = p->Receive(reply);
            if (status == kCommTimeout) break;
            if (status == kCommOk) ReplyRoundTrip(framing, reply);
        }
        Protocol(framing, bytes)->Transact(kCommands[bytes.size() % std::size(kCommands)], reply);
    }
    for (const char* command : kCommands) MatchReply(command, bytes);
}

// Every value of the parameters of the directories of the records' tables,
// the only ones a paste of them writes, in tree order; a list shared by a
// directory's rows once.
std::vector<std::string> Values(const ConfigDocument& doc, const std::vector<ConfigClipRecord>& records) {
    std::set<int> tables;
    for (const ConfigClipRecord& r : records) tables.insert(r.tableId);
    std::vector<std::string> values;
    std::set<const CParam*> seen;
    for (const auto& dir : doc.Directories()) {
        if (!tables.count(dir->GetId())) continue;
        for (int s = 0; s < dir->GetSubdirectoryCount(); ++s)
            for (const CParam* p = dir->GetSubdirectory(s)->GetFirstParam(); p; p = p->GetNext())
                if (seen.insert(p).second)
                    for (int n = 0; n < p->GetSlotCount(); ++n) values.push_back(p->GetValue(n));
    }
    return values;
}

void Paste(const uint8_t* data, size_t size) {
    static std::unique_ptr<ConfigDocument> doc = test::TemplateDocument();
    if (!doc) return;
    ClipDecodeResult decoded = DecodeClipBlock(data, size);
    if (decoded.records.empty()) return;
    // The target: a directory of the first record's table (the one the
    // number of records picks; else one the first byte picks, which refuses
    // it), or one of its subdirectories.
    const auto& dirs = doc->Directories();
    std::vector<CDirectory*> sameTable;
    for (const auto& dir : dirs)
        if (dir->GetId() == decoded.records.front().tableId) sameTable.push_back(dir.get());
    CDirectory* d = sameTable.empty() ? dirs[data[0] % dirs.size()].get()
                                      : sameTable[decoded.records.size() % sameTable.size()];
    CDirBase* node = d;
    const int sub = decoded.records.front().subdirectoryIndex;
    if (sub >= 0 && sub < d->GetSubdirectoryCount() && decoded.records.size() % 2 == 0) node = d->GetSubdirectory(sub);
    const TreeBranch branch{node, {}};
    // What the paste kept is what the block says: a value it changed is the
    // text of one of the records, to the character.
    const std::vector<std::string> before = Values(*doc, decoded.records);
    if (!PasteConfigData(*doc, branch, decoded.records).applied) return;
    const std::vector<std::string> pasted = Values(*doc, decoded.records);
    for (std::size_t i = 0; i < pasted.size() && i < before.size(); ++i) {
        if (pasted[i] == before[i]) continue;
        const bool said = std::any_of(decoded.records.begin(), decoded.records.end(),
                                      [&](const ConfigClipRecord& r) { return r.text == pasted[i]; });
        if (!said) return Broken("replies_paste", "the paste keeps a value no record gives: '" + pasted[i] + "'");
    }
    if (!CanCopy(node)) return;
    // What the paste left copies out, and that copy pasted back on the same
    // item changes nothing: the next copy is the same block.
    const ClipCopyResult first = CopyConfigData(*doc, branch);
    if (!first.error.empty()) return Broken("replies_paste", "the pasted item cannot be copied: " + first.error);
    if (first.block.empty()) return;
    const ClipPasteResult again = PasteConfigBlock(*doc, branch, first.block.data(), first.block.size());
    if (!again.applied || again.valuesRefused != 0 || again.recordsSkipped != 0)
        return Broken("replies_paste", "a copy of the pasted item does not paste back whole: " + again.message);
    // Nothing anywhere in the document changes: a paste that wrote another
    // row than the one the item copies (the other bay's) shows here.
    if (Values(*doc, decoded.records) != pasted)
        return Broken("replies_paste", "a copy of the pasted item, pasted back, changes the document");
    const ClipCopyResult second = CopyConfigData(*doc, branch);
    if (second.block != first.block)
        Broken("replies_paste", "a copy of the pasted item, pasted back, copies as another block: " +
                                    Difference(first.block, second.block));
}

}  // namespace

void RunRepliesPaste(const uint8_t* data, size_t size) {
    QuietMessages();
    Replies(std::string(reinterpret_cast<const char*>(data), size));
    if (size > 0) Paste(data, size);
}

std::vector<Bytes> RepliesPasteSeeds() {
    std::vector<Bytes> seeds = {
        ToBytes(ReplyFrame(0, "DV meter_config meter_factor 01 1.0025") + ReplyFrame(0, "XR meter_config meter_factor 01 3")),
        ToBytes(ReplyFrame(1, "DV arm_config low_flow_rate 300") + ReplyFrame(1, "OK")),
        ToBytes("*01NO03\r\n" + ReplyFrame(0, "VT R P1 North Gate \xc3\xa9")),
    };
    // A clipboard block: records of 256 bytes.
    std::string block(512, '\0');
    block.replace(0, 12, "meter_factor");
    block.replace(256, 8, "1.002500");
    seeds.push_back(ToBytes(block));
    // The second bay's name, one record: the paste goes to the second bay's
    // directory, its row alone.
    if (std::unique_ptr<ConfigDocument> doc = test::TemplateDocument()) {
        if (const CDirectory* bayB = doc->GetBayBDirectory()) {
            const CSubdirectory* screen = bayB->GetSubdirectory(0);
            for (const CParam* p = screen ? screen->GetFirstParam() : nullptr; p; p = p->GetNext()) {
                if (p->ColumnName() != "bay_name") continue;
                std::vector<uint8_t> block;
                if (EncodeClipRecord({static_cast<uint16_t>(bayB->GetId()), static_cast<uint16_t>(bayB->GetCurrentRow()),
                                      p->GetId(), 0, 0, "SOUTH"},
                                     block))
                    seeds.emplace_back(block.begin(), block.end());
            }
        }
    }
    // Copies of a few items of the template: a directory, a screen, a row.
    if (std::unique_ptr<ConfigDocument> doc = test::TemplateDocument()) {
        const auto& dirs = doc->Directories();
        for (std::size_t i = 1; i < dirs.size(); i += dirs.size() / 5) {
            for (CDirBase* node : {static_cast<CDirBase*>(dirs[i].get()),
                                   static_cast<CDirBase*>(dirs[i]->GetSubdirectory(0))}) {
                if (!node || !CanCopy(node)) continue;
                const ClipCopyResult copied = CopyConfigData(*doc, TreeBranch{node, {}});
                if (!copied.block.empty()) seeds.emplace_back(copied.block.begin(), copied.block.end());
            }
        }
    }
    return seeds;
}

}  // namespace ferrolyn::fuzz
