#pragma once
// ferrodump: one developer tool that prints any of the program's binary
// files as readable text through the program's own readers. main.cpp picks
// the dump function by file extension; each format has its own .cpp file.
// A dump function throws (std::exception) with the reader's message when the
// file is bad; main then prints the message and exits non-zero.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ferrolyn {
class Dictionary;
}

namespace ferrodump {

struct DumpInput {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::ostream& out;
    // The dictionary of the template database (loaded on first use from
    // FERRODUMP_TEMPLATE, the working folder or the build tree).
    const ferrolyn::Dictionary& Dictionary() const;
};

struct DumpFormat {
    const char* extension;  // lower case, with the dot, or a whole file name
    const char* kind;
    void (*dump)(const DumpInput& input);
};

// One line per format; add yours here and in the table of main.cpp.
void DumpEquationSet(const DumpInput& input);      // .tw4equ, .eqx
void DumpControllerEquations(const DumpInput& input);  // equation.cfg
void DumpDriverDb3db(const DumpInput& input);      // .3db
void DumpReportFile(const DumpInput& input);        // .tw4rep, .rpx
void DumpControllerReport(const DumpInput& input);  // BAT_RPT1.CFG and the other report slots
void DumpK3XFile(const DumpInput& input);           // .k3x
void DumpLgxFile(const DumpInput& input);           // .lgx

}  // namespace ferrodump
