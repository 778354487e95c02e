#pragma once
// What opening, saving and migrating a configuration file need from the
// program around them, beyond what every database file needs. The wx document
// fills it from the application; tests fill it by hand.
#include <functional>
#include <string>

#include "model/FileServices.h"

namespace ferrolyn {

class ConfigDocument;
class Dictionary;

struct DocumentServices : FileServices {
    // The start-up dictionary (column keys, table ids, column names).
    const Dictionary* dictionary = nullptr;
    // The general option AutoConnect and the connection it asks for; when
    // either is missing the document is left "Offline".
    bool autoConnect = false;
    std::function<void(ConfigDocument& document)> connect;
    // The key the document's error-log lines go under (see base/ErrorLog.h).
    const void* errorLogKey = nullptr;
};

// The template start-up settled (see base/Startup.h): the held file itself.
std::string DefaultTemplatePath();

}  // namespace ferrolyn
