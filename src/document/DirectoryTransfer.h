#pragma once
// Moving a directory's values between the document and a controller, one
// command per value: the model-4 push ("XW" and "DC") and pull ("DV" and
// "XR"), and the model-3 push ("PC") and pull ("PV") with program codes.
// The loops reach the document, the link, the error log and the user's
// answers through a TransferHost, which the configuration document
// implements and tests fake.
#include <string>
#include <string_view>
#include <utility>

namespace ferrolyn {

class CDirectory;
class CParam;
class CSubdirectory;
class ConfigDocument;
class Dictionary;
class IProgress;

class TransferHost {
public:
    // Exchange's result when the command could not be written at all.
    static constexpr int kNotSent = -1;

    virtual ~TransferHost() = default;

    virtual ConfigDocument& Document() = 0;
    // The dictionary that names the table of each column; null: every column
    // is taken to belong to its directory's table.
    virtual const Dictionary* GetDictionary() = 0;

    // The station address the next commands go to.
    virtual void SetAddress(int address) = 0;
    // Sends one command and reads its reply: 0 with the reply text, the
    // failure status (8 a refusal), or kNotSent.
    virtual int Exchange(std::string_view command, std::string& reply) = 0;
    // The refusal number of the last status 8.
    virtual int LastErrorNumber() = 0;
    // Whether the link can still carry commands.
    virtual bool LinkUp() = 0;
    // The link was lost in the middle of a transfer: take the document offline.
    virtual void LinkLost() = 0;
    // Tells the user about the last failure (a refusal as "<context> - <text>")
    // and returns the answer.
    virtual int ReportError(std::string_view context, unsigned boxType) = 0;

    // A run of exchanges (a Push All or Pull All) starts and ends. At its
    // end, frames still on the way are looked for; RepliesUnconfirmed then
    // says whether the controller sent replies nobody asked for during the
    // run, which makes its outcome unconfirmed (the error log names the
    // values that may not be as reported).
    virtual void BeginRun() {}
    virtual void EndRun() {}
    virtual bool RepliesUnconfirmed() { return false; }

    // One line of the document's error log.
    virtual void LogError(const std::string& line) = 0;
    // The communication log is on: the clock values are not read.
    virtual bool CommLogOn() = 0;
};

// The table and column a parameter is sent under: the column dictionary's
// names when it has the column, else the directory's table and the
// parameter's own column name. The views stay valid as long as the
// dictionary, the directory and the parameter.
std::pair<std::string_view, std::string_view> CommandNames(const Dictionary* dictionary, const CDirectory& directory,
                                                           const CParam& param);

// The four loops over one subdirectory keep their established names, which
// read from the controller's side: Download* pushes, Upload* pulls.

// Model 4 push of one subdirectory: 1 when walked to its end, 0 on Cancel or
// a lost link.
int DownloadDataValues(TransferHost& host, CSubdirectory& subdirectory, IProgress* progress);
// Model 3 push: 1, or 0 on Cancel, Abort or a failure.
int DownloadProgramCodes(TransferHost& host, CSubdirectory& subdirectory, IProgress* progress);
// Model 4 pull: 1, or 0 on Cancel, Abort or a lost link.
int UploadDataValues(TransferHost& host, CSubdirectory& subdirectory, IProgress* progress);
// Model 3 pull: 1, or 0 on Cancel, Abort or a failure.
int UploadProgramCodes(TransferHost& host, CSubdirectory& subdirectory, IProgress* progress);
// By the document's controller model; 0 for a model other than 3 and 4.
int PullSubdirectory(TransferHost& host, CSubdirectory& subdirectory, IProgress* progress);

// Every subdirectory of a directory in order (a bay directory only its own
// bay's row); 0 as soon as one returns 0, else 1.
int PushDirectory(TransferHost& host, CDirectory& directory, IProgress* progress);
int PullDirectory(TransferHost& host, CDirectory& directory, IProgress* progress);

}  // namespace ferrolyn
