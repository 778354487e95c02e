#pragma once
// The data of one controller configuration: the parameter tree built from a
// ".TW4" file, the well-known directories, the link settings the file's
// doc_config table stores, the live link's state and protocol object, and
// the arm, meter and bay layout derived from the tree. Display-free: a
// ConfigSession owns it; the wx document hears of its changes through a
// ConfigDocumentObserver.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/LinkState.h"
#include "model/Param.h"

namespace ferrolyn {

class PortTable;
class TarnProtocol;

// Slots of the well-known directories.
enum WellKnownDirectory : int {
    kDirConfig = 0,  // the synthetic root "Config Directory"
    kDirLoadArmLayout = 1,
    kDirPulseIn = 2,
    kDirPulseOut = 3,
    kDirDigIn = 4,
    kDirDigOut = 5,
    kDirAnalogIo = 6,
    kDirSystemWork = 7,  // working slot of the open
    kDirAlarm = 8,
    kDirUserAlarm = 9,
    kDirComm = 10,  // the synthetic "Communications"
    kDirSerialPort = 11,
    kDirInjSys = 12,
    kDirInjector = 13,
    kDirInjFc = 14,
    kDirScreenWork = 15,  // working slot of the open
    kDirRecipe = 16,
    kDirRecipeInj = 17,
    kDirSplitArch = 18,
    kDirBayA = 19,
    kDirBayB = 20,
    kWellKnownCount = 21,
};

constexpr int kArmSlots = 6;
constexpr int kControllerModelCurrent = 4;
constexpr int kControllerModelPrevious = 3;
constexpr uint32_t kIpAddressNotSet = 0xFFFFFFFFu;

// What the owner of a document's windows hears of the data: the wx document
// mirrors the modified flag into the framework, which marks the titles and
// asks about unsaved changes.
class ConfigDocumentObserver {
public:
    // Every Modify, also one that leaves the flag as it was.
    virtual void DocumentModified(bool modified) = 0;

protected:
    ~ConfigDocumentObserver() = default;
};

class ConfigDocument final {
public:
    // observer: told of every Modify (not owned; null in display-free use;
    // it outlives the document).
    explicit ConfigDocument(ConfigDocumentObserver* observer = nullptr);
    ~ConfigDocument();
    ConfigDocument(const ConfigDocument&) = delete;
    ConfigDocument& operator=(const ConfigDocument&) = delete;

    bool IsModified() const { return modified_; }
    void Modify(bool modified);

    // --- link settings (doc_config) --------------------------------------
    // -1 not set, 0 network, n >= 1 serial port COMn. A value of -1 only reads.
    int PortIndex(int value);
    int GetPortIndex() const { return portIndex_; }
    // A negative value only reads.
    int StationAddress(int value);
    int GetStationAddress() const { return stationAddress_; }
    // Arm index 0..5; a negative value only reads; an index outside 0..5 reads -1.
    int ArmAddress(int arm, int value);
    int GetArmAddress(int arm) const { return arm >= 0 && arm < kArmSlots ? armAddresses_[arm] : -1; }
    // 0 TerminalProtocol, 1 MiniProtocol. -1 only reads.
    int ProtocolType(int value);
    int GetProtocolType() const { return protocolChoice_; }
    uint32_t GetIPAddress() const { return ipAddress_; }
    void SetIPAddress(uint32_t address) { ipAddress_ = address; }
    // Rewrites the IP address text from the address, most significant byte first.
    void FormatIPAddress();
    std::string GetIPAddressText() const { return ipAddressText_; }
    const std::string& SerialSettings() const { return serialSettings_; }
    void SetSerialSettings(std::string text) { serialSettings_ = std::move(text); }
    // A previous-generation file's second header text; handed back unchanged
    // by the options dialog and never saved. Null only reads.
    const std::string& LegacyHeaderText(const std::string* text);

    bool LinkSettingsChanged() const { return linkSettingsChanged_; }
    void SetLinkSettingsChanged(bool changed) { linkSettingsChanged_ = changed; }

    // --- live link --------------------------------------------------------
    // LinkState value; -1 only reads.
    int LinkState(int value);
    int GetLinkStateValue() const { return linkState_; }
    std::string GetLinkStateText() const { return LinkStateText(linkState_); }
    // True while this document counts as a user of its serial port.
    bool IsPortOpen() const { return portRefHeld_; }
    // Stores the flag; false also forgets the protocol object.
    bool SetPortOpen(bool open);
    // The protocol slot: owned (shared) on a network link, borrowed from the
    // port table on a serial one.
    const std::shared_ptr<TarnProtocol>& ProtocolSlot() const { return protocol_; }
    void SetProtocolSlot(std::shared_ptr<TarnProtocol> protocol) { protocol_ = std::move(protocol); }
    // The object to talk through: the port table's for a serial port (null
    // for -1 or a closed port), the document's own for the network.
    TarnProtocol* GetProtocol() const;
    // A port, a protocol object and Read Only or better.
    bool IsOnline() const;
    // The serial ports shared by all documents (not owned; may be null).
    PortTable* GetPortTable() const { return portTable_; }
    void SetPortTable(PortTable* table) { portTable_ = table; }
    // Gives back the port reference or the network protocol object, without
    // talking to the controller. Safe to call more than once.
    void ReleaseLink();

    int GetControllerModel() const { return controllerModel_; }
    void SetControllerModel(int model) { controllerModel_ = model; }

    // --- the parameter tree -------------------------------------------------
    CDirectory* GetFirstDirectory() const { return directories_.empty() ? nullptr : directories_.front().get(); }
    // Appends to the list, links it and sets its document; returns it.
    CDirectory* AppendDirectory(std::unique_ptr<CDirectory> directory);
    const std::vector<std::unique_ptr<CDirectory>>& Directories() const { return directories_; }
    // Frees the tree and clears the well-known slots and the count.
    void ClearTree();
    CDirectory* GetWellKnown(int slot) const;
    void SetWellKnown(int slot, CDirectory* directory);
    int GetTotalParamCount() const { return totalParamCount_; }
    void SetTotalParamCount(int count) { totalParamCount_ = count; }
    void AddParamCount(int count) { totalParamCount_ += count; }

    CDirectory* GetConfigDirectory() const { return wellKnown_[kDirConfig]; }
    CDirectory* GetLoadArmLayoutDirectory() const { return wellKnown_[kDirLoadArmLayout]; }
    CDirectory* GetPulseInDirectory() const { return wellKnown_[kDirPulseIn]; }
    CDirectory* GetPulseOutDirectory() const { return wellKnown_[kDirPulseOut]; }
    CDirectory* GetDigInDirectory() const { return wellKnown_[kDirDigIn]; }
    CDirectory* GetDigOutDirectory() const { return wellKnown_[kDirDigOut]; }
    CDirectory* GetAnalogIoDirectory() const { return wellKnown_[kDirAnalogIo]; }
    CDirectory* GetAlarmDirectory() const { return wellKnown_[kDirAlarm]; }
    CDirectory* GetUserAlarmDirectory() const { return wellKnown_[kDirUserAlarm]; }
    CDirectory* GetCommDirectory() const { return wellKnown_[kDirComm]; }
    CDirectory* GetSerialPortDirectory() const { return wellKnown_[kDirSerialPort]; }
    CDirectory* GetInjSysDirectory() const { return wellKnown_[kDirInjSys]; }
    CDirectory* GetInjectorDirectory() const { return wellKnown_[kDirInjector]; }
    CDirectory* GetInjFcDirectory() const { return wellKnown_[kDirInjFc]; }
    CDirectory* GetRecipeDirectory() const { return wellKnown_[kDirRecipe]; }
    CDirectory* GetRecipeInjDirectory() const { return wellKnown_[kDirRecipeInj]; }
    CDirectory* GetSplitArchDirectory() const { return wellKnown_[kDirSplitArch]; }
    CDirectory* GetBayADirectory() const { return wellKnown_[kDirBayA]; }
    CDirectory* GetBayBDirectory() const { return wellKnown_[kDirBayB]; }

    // --- derived arm layout -----------------------------------------------
    // Recomputes the layout from the loaded tree; returns 1.
    int DeriveArmLayout();
    int GetArmCount() const { return armCount_; }
    // Arm index 0..5; 0 outside.
    int GetArmType(int arm) const;
    // 0 bay A, 1 bay B.
    bool IsBayUsed(int bay) const;
    // Meters of an arm's layout.
    int GetArmLayout(int arm) const;
    // Products on one meter of an arm.
    int GetArmMeterLayout(int arm, int meter) const;
    // Sets one arm's layout from its type, number of products n and ratio
    // products r (the layout rules, without the tree).
    void SetArmLayoutFromType(int arm, int armType, int n, int r);

private:
    ConfigDocumentObserver* observer_;
    bool modified_ = false;

    std::vector<std::unique_ptr<CDirectory>> directories_;
    CParam* workingParam_ = nullptr;  // cursor of a single call; no meaning between calls

    int stationAddress_ = -1;
    std::array<int, kArmSlots> armAddresses_{-1, -1, -1, -1, -1, -1};
    int portIndex_ = -1;
    bool portRefHeld_ = false;
    bool linkSettingsChanged_ = false;
    int linkState_ = kLinkNone;
    uint32_t ipAddress_ = kIpAddressNotSet;
    int protocolChoice_ = -1;
    std::string serialSettings_;
    std::shared_ptr<TarnProtocol> protocol_;
    PortTable* portTable_ = nullptr;
    std::string legacyHeaderText_;
    std::string ipAddressText_;
    int totalParamCount_ = 0;

    int armCount_ = kArmSlots;
    std::array<int, kArmSlots> metersPerArm_{1, 0, 0, 0, 0, 0};
    std::array<std::array<int, kArmSlots>, kArmSlots> productsPerMeter_{};
    std::array<bool, 2> bayUsed_{false, false};
    std::array<int, kArmSlots> armTypes_{};
    int controllerModel_ = kControllerModelCurrent;

    std::array<CDirectory*, kWellKnownCount> wellKnown_{};
};

}  // namespace ferrolyn
