#pragma once
// The files of a driver database: the ".tw4ddb" database (the table
// card_reader in a copy of the template "Default_DriverDB.dat") and the
// previous generation's ".3DB" text, one card per line in Windows-1252.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "driverdb/CardRecord.h"
#include "model/FileServices.h"

namespace ferrolyn {

class LoadNotes;

// Cards a file may hold. The controller takes 1000; a hundred times that
// keeps every real file and bounds what a damaged one costs.
constexpr size_t kMaxFileCards = 100000;
// Bytes of a ".3DB" file: kMaxFileCards lines of the longest record the card
// reader takes would not reach it.
constexpr size_t kMax3dbBytes = 16u << 20;

// The driver template start-up settled (see base/Startup.h): the held file itself.
std::string DriverDbTemplatePath();

// The cards of a ".3DB" text: fields id_number, field_1, field_2, field_3,
// pin and hid_num separated by commas, no quoting. A line that holds no
// field at all (empty, or commas only) is passed over.
std::vector<CardRecord> Import3db(std::string_view bytes);

// Lines of a ".3DB" text, the last one counted also without its line end.
size_t Count3dbLines(std::string_view bytes);

// Reads a ".3DB" file of at most kMax3dbBytes and kMaxFileCards lines.
// False with the text to show in error.
bool Import3dbFile(const std::string& path, std::vector<CardRecord>& cards, std::string& error);

// Reads every card of a ".tw4ddb" file, without writing to it: the file
// must pass SQLite's quick check and card_reader must be an ordinary table
// of at most kMaxFileCards rows with the six columns, read by name in the
// order they were stored. False with the text to show in error; cards is
// then unchanged. A PIN that is no run of digits is kept as read, and noted
// in notes when given.
bool LoadDriverDb(const std::string& path, std::vector<CardRecord>& cards, std::string& error,
                  LoadNotes* notes = nullptr);

// Writes the cards into a copy of services.templatePath beside path and puts
// it in place in one rename. On failure the user has been told and the file
// at path is as it was. services.Fails names the steps tests break ("copy",
// "statement", "commit", "rename").
bool SaveDriverDb(const std::vector<CardRecord>& cards, const std::string& path, const FileServices& services);

}  // namespace ferrolyn
