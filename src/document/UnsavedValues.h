#pragma once
// What a save would not write back: a save starts from the template and
// writes the document's values into it, so a value the file holds where the
// document has no parameter (a column no screen shows, a passcode hash, a
// column or a table the template lacks) would be replaced by the template's
// or lost. The open names each such value, so that it never goes unseen.
#include <string>

#include "document/DocumentServices.h"

namespace ferrolyn {

class CDbSQLite;
class ConfigDocument;
class LoadNotes;

// Notes, per row, every value of the file's configuration tables that differs
// from the template's and that no parameter of the document holds, every
// value of a column the template's table lacks, and every table the
// template lacks that holds rows. Nothing is noted when the template cannot
// be read.
// The value as a note shows it: a passcode's hash is named, never shown,
// whatever the case the file spells its column in.
std::string ShownValue(const std::string& column, const std::string& value);

void NoteValuesNotSaved(const ConfigDocument& document, CDbSQLite& file, const DocumentServices& services,
                        LoadNotes& notes);

}  // namespace ferrolyn
