#pragma once
// Scenario files for tarnsim: one directive per line, '#' starts a comment.
//
//   answer 1 2 7                 addresses that answer
//   verify 3                     "VERIFYING" polls after each LO
//   only-hi                      answer "HI" and nothing else
//   baud 9600                    pace serial replies
//   eq AU FL                     status flags of EQ
//   eq-after 4 AU                flags after 4 more EQ polls
//   canned XX 12 => YY           fixed reply for a command text
//   fault KIND [ARG] [address=N] [count=N] [skip=N] [size=N] [: PATTERN]
//        KIND: refuse N | silence | drop | badcheck | nocr | oversize | echo
//              | late MS | pace BAUD | foreign ADDRESS | duplicate MS
//              | prefix [N]  (PATTERN defaults to "*")
//   [@NN] total KEY VALUE         "VT" total, KEY as "R P1", "A01", "G 05"
//   [@NN] PC DIR CODE VALUE       program-code value (@NN: override for NN)
//   XW TABLE COLUMN [INDICES] LEVEL   a column's security level (1..6)
//   [@NN] DC ...                  any other command, run at address NN (1);
//                                 "DC" values may lie outside the limits
//
// The file server (TEXT takes \r, \n, \\ and \xHH escapes):
//   ftp-file NAME : TEXT          a file in its directory
//   ftp-product KEYWORD : TEXT    what "get KEYWORD" produces
//   ftp-option KEYWORD : OPTIONS  mark-after=N reads=N bytes=N never-start
//                                 never-finish keep-mark
//   ftp-ignore-clear              "clear directory" leaves the files
//   ftp-no-greeting               connections are accepted and never greeted
//   ftp-fault KIND [ARG] [count=N] [skip=N] [size=N] [delay=MS] [: PATTERN]
//        KIND: refuse CODE | silence | drop | nodata | stall | cut | nodial
//              | endless | hold   (PATTERN: the command line; size: bytes
//              before a stall or cut; delay: between endless reply lines)
//
// The store file tarnsim writes uses the same lines, so it replays.
#include <istream>

#include "SimController.h"
#include "SimFileStore.h"

namespace ferrolyn::sim {

struct ScenarioSettings {
    int serialBaud = 0;
};

// Throws SimError naming the line for anything it cannot carry out.
// Lines for the file server need `files`.
ScenarioSettings ApplyScenario(SimController& controller, std::istream& in, SimFileStore* files = nullptr);

}  // namespace ferrolyn::sim
