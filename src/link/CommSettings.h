#pragma once
// The values the communication settings dialogs edit, and the small rules
// of the port settings dialog, kept apart from the windows so they can be
// tested without a display.
#include <array>
#include <cstdint>
#include <string>

#include "link/PortState.h"

namespace ferrolyn {

// What a configuration document hands the communication settings dialog
// and takes back on OK.
struct CommOptions {
    std::string legacyHeaderText;
    int portIndex = 0;  // 0 network, n COMn, -1 no port
    // Element 0 is the station address (arm 1), 1..5 arms 2 to 6.
    std::array<int, 6> addresses{1, 2, 3, 4, 5, 6};
    int protocolChoice = 1;
    uint32_t ipAddress = 0xC0A80001u;
    int controllerModel = 4;
    std::string serialSettings{kDefaultCommSettings};
    // Set when the user confirmed the port settings dialog; portState is
    // valid only then.
    bool portSettingsChanged = false;
    PortState portState;
};

// The entries of the port settings dialog's boxes.
extern const std::array<const char*, 5> SerialBaudChoices;
extern const std::array<const char*, 7> SerialFormatChoices;

// The baud entry for a state: the listed rates, any other rate 38400.
int BaudIndexFor(const PortState& state);
// The format entry: data bits, parity (mark and space count as none) and,
// for 8 bits without parity, two stop bits.
int FormatIndexFor(const PortState& state);
// Applies the chosen entries to the state. A baud text that is not a whole
// number leaves the rate as it was.
void ApplyCommChoices(PortState& state, const std::string& baudText, int formatIndex);
// "%d,%c,%d,%.f": rate, parity letter, data bits, stop bits (1.5 prints "2").
std::string CommSettingsText(const PortState& state);

// Station addresses are two digits in every frame; 0 marks an arm without
// a controller address.
constexpr int kMaxCommAddress = 99;

}  // namespace ferrolyn
