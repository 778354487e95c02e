#pragma once
// The printout of a driver database: a heading, then one line per card in
// fixed columns, 47 cards on the first page and 51 on each later one.
#include <ctime>
#include <string>
#include <vector>

#include "driverdb/CardRecord.h"
#include "base/PrintSink.h"

namespace ferrolyn {

// Every card, whatever the print dialog's choice. now: the time the heading
// shows.
void PrintCards(IPrintSink& sink, const std::string& path, const std::vector<CardRecord>& cards, std::time_t now);

}  // namespace ferrolyn
