#pragma once
// Which configuration document a command that needs a controller acts on.
// The documents are described by what the choice needs of them; the main
// frame maps the answer back to its open documents.
#include <functional>
#include <string>
#include <vector>

namespace ferrolyn {

struct ConfigDocumentLink {
    std::string title;
    bool online = false;       // link present, state Read Only or better
    int portIndex = 0;         // 0 the network, n the serial port COMn
    int address = 0;           // station address on a serial link
    std::string ipAddressText; // the controller's network address text
};

struct ChooserLine {
    size_t document = 0;  // index into the documents given
    std::string text;
};

// The lines offered to the user, in the documents' order: every online
// document as "title (ip)" on the network, "title (Com%d,  Addr %d)" on a
// serial port. With connectionText every line names the network address,
// which a file transfer uses whatever link the document has.
std::vector<ChooserLine> BuildChooserLines(const std::vector<ConfigDocumentLink>& documents, bool connectionText);

// Shows the lines and returns the chosen line's index, -1 for none.
using ChooserFunction = std::function<int(const std::vector<std::string>& lines)>;

// The index of the document to act on, or -1. documents are those of the
// configuration-file template in its order (the last one opened last).
int ChooseConfigDocument(const std::vector<ConfigDocumentLink>& documents, bool lastOnly, bool connectionText,
                         const ChooserFunction& chooser);

}  // namespace ferrolyn
