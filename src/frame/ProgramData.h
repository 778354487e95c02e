#pragma once
// What every document of one run shares from the model and the link: the
// default database, its data and column dictionaries and the serial ports.
// The application context holds it through this face, so that reading the
// dictionaries stays the document layer's (document/DefaultData) and
// src/app puts the two together.
#include <string>

namespace ferrolyn {

class CDbSQLite;
class CParam;
class Dictionary;
class PortTable;

class ProgramData {
public:
    virtual ~ProgramData() = default;

    // Opens the configuration template start-up settled (five attempts); on failure
    // shows the shutdown message and gives false.
    virtual bool OpenDefaultDatabase() = 0;
    // Begins building the dictionaries beside the caller, which may build
    // windows meanwhile but must not read the dictionary until
    // BuildDictionaries has returned.
    virtual void StartDictionaries() {}
    // Builds the data and column dictionaries from the default database, or
    // waits for the build StartDictionaries began; false (after its message)
    // when they cannot be read.
    virtual bool BuildDictionaries() = 0;

    // Null until OpenDefaultDatabase succeeded.
    virtual CDbSQLite* DefaultDatabase() = 0;
    virtual const Dictionary& GetDictionary() const = 0;
    // The serial ports, shared by every configuration document.
    virtual PortTable& Ports() = 0;

    // "table-column" of a parameter, or empty when the dictionary has no name.
    virtual std::string HelpTopicOf(const CParam* param) const = 0;
};

}  // namespace ferrolyn
