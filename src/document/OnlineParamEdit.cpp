/*
 * Sends one edited parameter value to the controller and keeps it only if the controller accepts
 * it. The value is first stored in the parameter and read back through FormatValue, so the command
 * carries the parameter's own formatting rather than the raw entry. The target address depends on
 * the directory's table. A failed value write restores currentText and sets level to -1. A level
 * write runs only after the value succeeded, and its failure leaves the new value in place.
 */
#include "document/OnlineParamEdit.h"

#include <cstdio>

#include "document/ConfigDocument.h"
#include "document/TransferAll.h"
#include "link/ComStream.h"
#include "model/Param.h"
#include "model/ParamCommand.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {

// Arm slots name the arm directly. Meter and product slots count six per arm, so slot 13 goes to
// arm 2 (13 / 6). Any other table goes to the station address.
int EditAddress(ConfigDocument& doc, const std::string& table, int slot) {
    if (table == "arm_config") return doc.ArmAddress(slot, -1);
    if (table == "meter_config" || table == "product_config") return doc.ArmAddress(slot / 6, -1);
    return doc.StationAddress(-1);
}

}  // namespace

bool WriteParamOnline(TransferAllHost& host, CDirectory& directory, CParam& param, int slot,
                      const std::string& currentText, const std::string& newText, int& level) {
    if (!WriteConfirmed(host)) return false;
    ConfigDocument& doc = host.Document();
    // The value goes into the parameter before the command is built, because the command is built
    // from FormatValue of this slot.
    StoreEditedValue(param, slot, newText);

    const auto [table, column] = CommandNames(host.GetDictionary(), directory, param);
    std::string value = param.FormatValue(slot);
    StripTrailingChar(value, ' ');
    std::string command;
    const int address = EditAddress(doc, directory.TableName(), slot);
    char context[1024];
    std::snprintf(context, sizeof context, "Unable to set %s %s to %s \n", directory.GetTitle().c_str(),
                  param.GetDisplayName().c_str(), value.c_str());

    // While the reply is awaited the program is busy: no second edit starts.
    BusyGuard busy;
    // Starting at kNotSent means a command that is never sent still counts as a failure below, so
    // the old value is restored.
    int status = TransferHost::kNotSent;
    std::string reply;
    // Only addresses 1 to 99 are sent to. A negative result from BuildCommand means no command
    // exists for this table.
    if (BuildCommand(command, kCmdWriteValue, table, column, slot, value) < 0 || address < 1 || address > 99) {
        // An arm without a controller address, or a table the controller
        // has no command for: nothing is sent.
        ShowMessage(context, MB_OK);
    } else {
        host.SetAddress(address);
        status = host.Exchange(command, reply);
        if (status != 0) {
            if (status == kCommRejected) {
                host.ReportError(context, MB_OKCANCEL);
                // A rejection drops the link to read-only, except when the controller's last error
                // number is 3.
                if (host.LastErrorNumber() != 3) doc.LinkState(kLinkReadOnly);
            } else {
                host.ReportError({}, MB_OKCANCEL);
                if (status == kCommDropped || !host.LinkUp()) host.LinkLost();
            }
        }
    }
    // Any non-zero status, including one never sent, undoes the edit. The -1 level tells the
    // caller not to keep a level change.
    if (status != 0) {
        param.SetValue(currentText, slot);
        level = -1;
        return true;
    }

    // A successful write proves the link works, so a lower link state is raised to online.
    if (doc.GetLinkStateValue() < kLinkOnline) doc.LinkState(kLinkOnline);
    if (level >= 0 && level != param.GetSecurityLevel()) {
        // The level is sent one-based: level 0 goes out as "1". Its failure is reported but the
        // function still returns true.
        BuildCommand(command, kCmdWriteLevel, table, column, slot, std::to_string(level + 1));
        status = host.Exchange(command, reply);
        if (status != 0) {
            char text[1024];
            std::snprintf(text, sizeof text, "Unable to set security level %d for %s %s\n", level + 1,
                          directory.GetTitle().c_str(), param.GetDisplayName().c_str());
            host.ReportError(text, MB_OKCANCEL);
            if (status == kCommDropped || !host.LinkUp()) host.LinkLost();
        }
    }
    return true;
}

}  // namespace ferrolyn
