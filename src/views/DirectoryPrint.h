#pragma once
// Printing directories and subdirectories in fixed columns, through a small
// sink so that the layout is the same on paper and in tests.
#include <string>

#include "base/PrintSink.h"
#include "views/ParamRows.h"

namespace ferrolyn {

class CDirectory;
class CSubdirectory;

struct PrintOptions {
    bool suppressUnused = false;  // SuppressUnused: leave out unused recipes
    bool printSecLvl = false;     // PrintSecLvl: a level column
    int suppressBelowLvl = 0;     // SuppressBelowLvl
};

// One printout: the sink, the options, where program codes come from and
// the document's recipe directory (whose "recipe_used" tells unused recipes).
struct PrintJob {
    IPrintSink& sink;
    PrintOptions options;
    CodeSource codes;
    const CDirectory* recipeDirectory = nullptr;
    // The heading printed last; a heading repeats only when it changes.
    std::string lastHeading;
};

// y and x: the line position and the left margin, in and out; null starts a
// directory at 2 lines and the margin at 0. False when a subdirectory's
// printout failed.
bool PrintDirectory(PrintJob& job, const CDirectory& d, int* y = nullptr, int* x = nullptr);
bool PrintSubdirectory(PrintJob& job, const CSubdirectory& s, int* y = nullptr, int* x = nullptr);
// Every directory of the list from head, from line 3.
bool PrintAllDirectories(PrintJob& job, const CDirectory* head);

}  // namespace ferrolyn
