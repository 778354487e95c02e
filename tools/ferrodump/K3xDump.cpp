/*
 * Prints a .k3x file through K3XReader: first the header fields, then every record in the order
 * the reader returns them. A parse failure throws the reader's message.
 */
#include <stdexcept>

#include "Dump.h"
#include "document/K3XImport.h"

namespace ferrodump {

void DumpK3XFile(const DumpInput& input) {
    ferrolyn::K3XReader reader;
    std::string error;
    if (!reader.Parse(input.bytes, input.path, error)) throw std::runtime_error(error);
    const ferrolyn::K3XHeader& h = reader.Header();
    std::ostream& out = input.out;
    out << "header: " << h.headerSize << " bytes\n";
    out << "port index: " << h.portIndex << "\n";
    out << "station address: " << h.stationAddress << "\n";
    // The address is printed most significant byte first, so 0x0A000001 shows as 10.0.0.1.
    if (h.hasIpAddress)
        out << "IP address: " << (h.ipAddress >> 24) << "." << ((h.ipAddress >> 16) & 0xFF) << "."
            << ((h.ipAddress >> 8) & 0xFF) << "." << (h.ipAddress & 0xFF) << "\n";
    out << "arm addresses 2-6:";
    for (int32_t a : h.armAddresses) out << " " << a;
    out << "\nprotocol: " << h.protocol << "\n";
    out << "title: \"" << h.title << "\"\n";
    out << "second text: \"" << h.secondText << "\"\n";
    out << "records: " << reader.Records().size() << "\n";
    for (const ferrolyn::K3XRecord& r : reader.Records())
        out << "section " << r.section << " instance " << r.instance << " code " << r.code << " value \"" << r.value
            << "\" level " << r.level << "\n";
}

}  // namespace ferrodump
