#pragma once
// A template document linked over loopback TCP to a simulated controller,
// with the transfer host the wx document would use.
#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeTransferHost.h"
#include "document/DocumentLink.h"
#include "document/DocumentTransferHost.h"
#include "model/ParamCommand.h"
#include "base/ErrorLog.h"
#include "sim/Simulator.h"

namespace ferrolyn::test {

class SimLinkedDocument {
public:
    explicit SimLinkedDocument(const std::string& address) {
        sim::SimulatorOptions options;
        options.address = address;
        sim = std::make_unique<sim::Simulator>(options);
        sim->Start();
        sim->Controller().SetTranscriptLimit(0);
        doc = TemplateDocument();
        doc->PortIndex(0);
        in_addr a{};
        inet_pton(AF_INET, address.c_str(), &a);
        doc->SetIPAddress(ntohl(a.s_addr));
        doc->FormatIPAddress();
        doc->ProtocolType(0);
        link = std::make_unique<DocumentLink>(*doc, clock);
        host = std::make_unique<DocumentTransferHost>(*link, &TemplateDictionary());
        host->title = [] { return std::string("site.tw4"); };
        host->updateAllViews = [this] { ++viewUpdates; };
        host->confirmWrites = [this] { return confirmWrites; };
    }
    ~SimLinkedDocument() {
        host.reset();
        if (link) link->Disconnect();
        link.reset();
        doc.reset();
        sim->Stop();
    }

    // The value the controller holds for a parameter in slot n, read the
    // way the tool reads it.
    std::string SimValue(const CDirectory& d, const CParam& p, int n, int address) {
        auto [table, column] = CommandNames(&TemplateDictionary(), d, p);
        std::string command;
        int words = BuildCommand(command, kCmdReadValue, table, column, n, {});
        std::string reply = sim->Controller().Execute(address, command);
        if (reply.rfind("DV ", 0) != 0) return "<" + reply + ">";
        // Everything after the echoed words.
        size_t pos = 3;
        for (int w = 0; w < words && pos != std::string::npos; ++w) {
            pos = reply.find(' ', pos);
            if (pos != std::string::npos) ++pos;
        }
        return pos == std::string::npos || pos > reply.size() ? std::string() : reply.substr(pos);
    }

    // Real time and no window, as the link's waits take it in a test.
    SystemClock clock;
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<ConfigDocument> doc;
    std::unique_ptr<DocumentLink> link;
    std::unique_ptr<DocumentTransferHost> host;
    RecordingErrorLog errorLog;
    ScopedErrorLogSink scopedErrorLog{&errorLog};
    RecordingMessageBackend messages;
    ScopedMessageBackend scopedMessages{&messages};
    int viewUpdates = 0;
    bool confirmWrites = false;
};

// The error-log lines a run wrote, in order.
inline std::vector<std::string> LogLines(const SimLinkedDocument& t) {
    std::vector<std::string> out;
    for (const auto& line : t.errorLog.Lines()) out.push_back(line.second);
    return out;
}

// Every value a full push writes: directory, parameter, slot and address,
// as the push walks them.
struct PushedValue {
    const CDirectory* directory;
    const CParam* param;
    int slot;
    int address;
};

template <typename F>
void ForEachPushedValue(ConfigDocument& doc, F f) {
    for (const auto& d : doc.Directories()) {
        for (int i = 0; i < d->GetSubdirectoryCount(); ++i) {
            const CSubdirectory* s = d->GetSubdirectory(i);
            if (d->TableName() == "bay_config" && i != d->GetCurrentRow()) continue;
            const int n = d->HasRowSubdirectories() ? i : d->GetCurrentRow();
            int address = doc.StationAddress(-1);
            if (d->TableName() == "arm_config") address = doc.ArmAddress(d->GetCurrentRow(), -1);
            if (d->TableName() == "meter_config" || d->TableName() == "product_config") address = doc.ArmAddress(n / 6, -1);
            int k = 0;
            for (const CParam* p = s->GetFirstParam(); p && k < s->GetParamCount(); p = p->GetNext(), ++k) {
                if (p->IsReadOnly() || p->GetSecurityLevel() > 4) continue;
                std::string v = p->FormatValue(n);
                if (v.empty()) continue;
                f(PushedValue{d.get(), p, n, address});
            }
        }
    }
}

// The frames the controller received, in order.
inline std::vector<std::string> CommandsIn(const sim::SimController& c) {
    std::vector<std::string> out;
    for (const auto& e : c.Frames(sim::Direction::In)) out.push_back(e.text);
    return out;
}

// A value as the controller keeps it: without trailing blanks.
inline std::string Trimmed(std::string v) {
    StripTrailingChar(v, ' ');
    return v;
}

}  // namespace ferrolyn::test
