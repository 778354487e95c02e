#include "base/CommandLine.h"

#include "platform/ControlBytes.h"
#include "platform/NumberParse.h"
#include "base/Messages.h"

namespace ferrolyn {

CommandLineOptions ParseOwnCommandLine(const std::vector<std::string>& args) {
    CommandLineOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        std::string* target = nullptr;
        if (word == "-load") target = &o.loadPath;
        else if (word == "-ip") target = &o.ipText;
        else if (word == "-play") target = &o.playArgument;
        else if (word == "-save") target = &o.savePath;
        else if (word == "-silent") o.silent = true;
        else if (word == "-connect") o.connect = true;
        else if (word == "-close") o.close = true;
        if (!target) continue;
        if (i + 1 >= args.size()) {
            target->clear();
            break;
        }
        *target = args[++i];
    }
    return o;
}

CommandLineOptions ParseOwnCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return ParseOwnCommandLine(args);
}

namespace {

constexpr uint32_t kUnreadable = 0xFFFFFFFFu;

uint32_t ParseDotted(const std::string& text) {
    const auto quad = ParseDottedQuad(text);
    if (!quad) return kUnreadable;
    return (uint32_t{(*quad)[0]} << 24) | (uint32_t{(*quad)[1]} << 16) | (uint32_t{(*quad)[2]} << 8) | (*quad)[3];
}

uint32_t ParseHex(std::string text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
    if (text.empty() || text.size() > 8) return kUnreadable;
    return ParseNumber<uint32_t>(text, {.base = 16}).value_or(kUnreadable);
}

void WriteReason(std::FILE* out, const std::string& why) {
    if (why.empty()) return;
    std::fputs(OneLine(why).c_str(), out);
    std::fputs("\r\n", out);
    std::fflush(out);
}

}  // namespace

uint32_t ParseIpArgument(const std::string& text) {
    return text.find('.') != std::string::npos ? ParseDotted(text) : ParseHex(text);
}

std::string InvalidIpAddressLine(const std::string& typed, uint32_t current) {
    char line[96];
    // Nothing is dialled in the refused address's place, so the line
    // names the address the document keeps without calling it a default
    // that is used.
    std::snprintf(line, sizeof line, "; no controller is dialled, and the document keeps %u.%u.%u.%u\r\n",
                  current >> 24, (current >> 16) & 0xFF, (current >> 8) & 0xFF, current & 0xFF);
    return "Invalid IP address of " + VisibleControlBytes(typed) + line;
}

int RunCommandLineActions(const CommandLineOptions& options, CommandLineHost& host, std::FILE* out) {
    int status = 0;
    // Whatever a step printed counts as its reason; a step that failed in
    // silence gets the line given here, so a script always learns why.
    unsigned long stepStart = PrintedMessageLines();
    bool reasonGiven = false;
    const auto fail = [&](int code, const std::string& why) {
        if (status != 0) return;
        status = code;
        if (!reasonGiven && PrintedMessageLines() == stepStart) WriteReason(out, why);
    };
    const auto nextStep = [&] {
        stepStart = PrintedMessageLines();
        reasonGiven = false;
    };
    bool connect = options.connect;
    const bool hasIp = !options.ipText.empty();
    if (!options.loadPath.empty()) {
        if (!host.OpenDocument(options.loadPath)) fail(kExitLoadFailed, options.loadPath + " could not be opened.");
    } else if (connect || hasIp || !options.playArgument.empty() || !options.savePath.empty()) {
        if (!host.NewDocument()) fail(kExitLoadFailed, "A new configuration document could not be made.");
    }
    nextStep();

    // A script that asks to close must not be left hanging when no
    // document came to exist.
    const bool wantsTarget = connect || hasIp || !options.playArgument.empty() || !options.savePath.empty();
    if ((options.loadPath.empty() && !wantsTarget) || !host.SelectTarget()) {
        // "-load x.LGX -save y.tw4lang": no configuration document, so the
        // later steps did nothing; a script must not take that for success.
        if (connect || hasIp) fail(kExitConnectFailed, "There is no configuration document to connect.");
        else if (!options.playArgument.empty())
            fail(kExitPlayFailed, "There is no configuration document to play " + options.playArgument + " in.");
        else if (!options.savePath.empty()) fail(kExitSaveFailed, "There is no configuration document to save.");
        if (options.close) host.CloseMainWindow();
        return status;
    }

    bool addressChanged = false;
    if (hasIp) {
        const uint32_t address = ParseIpArgument(options.ipText);
        if (address == 0 || address == 0xFFFFFFFFu) {
            const std::string line = InvalidIpAddressLine(options.ipText, host.GetIPAddress());
            std::fputs(line.c_str(), out);
            std::fflush(out);
            reasonGiven = true;
            // The script named a controller that will not be reached, and
            // no other is dialled in its place: nothing that needs the link
            // runs (the status says why).
            fail(kExitConnectFailed, {});
            connect = false;
        } else {
            host.SetIPAddress(address);
            addressChanged = true;
            connect = true;
        }
    }

    if (connect) {
        // A new address needs a new connection even when an automatic
        // connect at the open reached the old one; the old controller is
        // not told, since the script never named it.
        if (addressChanged || !host.EnsureOnline()) {
            host.DropLink();
            if (!host.ReopenLink()) {
                const std::string where = host.LinkName();
                fail(kExitConnectFailed, where.empty() ? std::string("The controller did not come online.")
                                                       : "The controller at " + where + " did not come online.");
            }
        }
    }
    nextStep();

    // A played macro runs to its end before the save and the close: its PULL may change the document.
    auto finish = [savePath = options.savePath, close = options.close, out](CommandLineHost& target) {
        int failed = 0;
        const unsigned long before = PrintedMessageLines();
        if (!savePath.empty() && !target.SaveAs(savePath)) {
            failed = kExitSaveFailed;
            if (PrintedMessageLines() == before) WriteReason(out, savePath + " was not saved.");
        }
        if (close) target.CloseMainWindow();
        return failed;
    };
    // A macro needs the connection that "-connect" or "-ip" asks for;
    // without it the step does nothing, which the status says.
    if (!options.playArgument.empty()) {
        if (!connect) {
            fail(kExitPlayFailed, options.playArgument + " was not played: -play needs -connect or -ip.");
        } else {
            auto then = [finish, status, out, macro = options.playArgument,
                         started = PrintedMessageLines()](CommandLineHost& target, bool ok) {
                // The macro's own failure comes first: its reason, then
                // the save that still follows, quietly.
                if (!ok && status == 0) {
                    if (PrintedMessageLines() == started) {
                        const std::string why = target.PlayFailure();
                        // A script must be able to tell whether the lines
                        // after a failed one ran, and may have changed the
                        // controller.
                        if (why.rfind(kPlayRanToEnd, 0) == 0)
                            WriteReason(out, "The macro " + macro + " " + why);
                        else
                            WriteReason(out, "The macro " + macro + " did not run to its end" +
                                                 (why.empty() ? std::string(".") : ": " + why));
                    }
                    target.ReportLateStatus(kExitPlayFailed);
                }
                const int saved = finish(target);
                if (status == 0 && ok && saved != 0) target.ReportLateStatus(saved);
            };
            if (host.PlayMacro(options.playArgument, then)) return status;
            fail(kExitPlayFailed, options.playArgument + " was not played: the document has no terminal.");
        }
    }
    if (const int failed = finish(host)) fail(failed, {});
    return status;
}

}  // namespace ferrolyn
