/*
 * Holds one configuration's tree, link settings, live-link state and derived arm layout. Paired
 * accessors such as PortIndex only read when given their sentinel and otherwise store. The
 * directories are owned by a vector and also chained through SetNext, and the well-known slots
 * point into them. DeriveArmLayout reads the loaded tree and rewrites the arm count, bay use and
 * per-arm meter and product counts.
 */
#include "document/ConfigDocument.h"

#include <algorithm>

#include "link/PortTable.h"
#include "link/TarnProtocol.h"
#include "model/ValueCodec.h"

namespace ferrolyn {

namespace {

// The integer at the start of a value text; 0 when there is none.
int SlotInt(const CParam* param, int slot) { return param ? ParseLeadingInt32(param->FormatValue(slot)) : 0; }

CParam* FindByColumn(const CSubdirectory* sub, const std::string& column) {
    for (CParam* p = sub ? sub->GetFirstParam() : nullptr; p; p = p->GetNext())
        if (p->ColumnName() == column) return p;
    return nullptr;
}

// The first parameter of that column on any screen of the directory.
CParam* FindInDirectory(const CDirectory* dir, const std::string& column) {
    if (!dir) return nullptr;
    for (int i = 0; i < dir->GetSubdirectoryCount(); ++i)
        if (CParam* p = FindByColumn(dir->GetSubdirectory(i), column)) return p;
    return nullptr;
}

bool ValidArm(int arm) { return arm >= 0 && arm < kArmSlots; }

}  // namespace

ConfigDocument::ConfigDocument(ConfigDocumentObserver* observer) : observer_(observer) {
    // The default layout of one arm has one meter with one product, matching the initial
    // metersPerArm_.
    productsPerMeter_[0][0] = 1;
}

ConfigDocument::~ConfigDocument() {
    ReleaseLink();
    ClearTree();
}

void ConfigDocument::Modify(bool modified) {
    modified_ = modified;
    if (observer_) observer_->DocumentModified(modified);
}

int ConfigDocument::PortIndex(int value) {
    if (value != -1) portIndex_ = value;
    return portIndex_;
}

int ConfigDocument::StationAddress(int value) {
    if (value >= 0) stationAddress_ = value;
    return stationAddress_;
}

int ConfigDocument::ArmAddress(int arm, int value) {
    if (!ValidArm(arm)) return -1;
    if (value >= 0) armAddresses_[arm] = value;
    return armAddresses_[arm];
}

int ConfigDocument::ProtocolType(int value) {
    if (value != -1) protocolChoice_ = value;
    return protocolChoice_;
}

void ConfigDocument::FormatIPAddress() {
    ipAddressText_ = FormatIPv4(ipAddress_);
}

const std::string& ConfigDocument::LegacyHeaderText(const std::string* text) {
    if (text) legacyHeaderText_ = *text;
    return legacyHeaderText_;
}

int ConfigDocument::LinkState(int value) {
    if (value != -1) linkState_ = value;
    return linkState_;
}

bool ConfigDocument::SetPortOpen(bool open) {
    portRefHeld_ = open;
    // Closing drops the protocol object as well, so IsOnline turns false.
    if (!open) protocol_.reset();
    return portRefHeld_;
}

TarnProtocol* ConfigDocument::GetProtocol() const {
    // Port 0 is the network and uses the document's own object; serial ports ask the shared table
    // by index, and -1 or a missing table gives null.
    if (portIndex_ == 0) return protocol_.get();
    if (portIndex_ < 0 || !portTable_) return nullptr;
    return portTable_->GetPortProtocol(portIndex_).get();
}

bool ConfigDocument::IsOnline() const { return portIndex_ != -1 && protocol_ != nullptr && linkState_ > kLinkOffline; }

void ConfigDocument::ReleaseLink() {
    // Only a held serial port reference goes back to the table; the flag and protocol are cleared
    // either way, so a repeated call changes nothing.
    if (portRefHeld_ && portIndex_ > 0 && portTable_) portTable_->ReleasePort(portIndex_);
    portRefHeld_ = false;
    protocol_.reset();
}

CDirectory* ConfigDocument::AppendDirectory(std::unique_ptr<CDirectory> directory) {
    CDirectory* dir = directory.get();
    dir->SetNext(nullptr);
    if (!directories_.empty()) directories_.back()->SetNext(dir);
    directories_.push_back(std::move(directory));
    return dir;
}

void ConfigDocument::ClearTree() {
    // The slots and the cursor point into the directories, so they are cleared together with them.
    wellKnown_.fill(nullptr);
    workingParam_ = nullptr;
    directories_.clear();
    totalParamCount_ = 0;
}

CDirectory* ConfigDocument::GetWellKnown(int slot) const {
    return slot >= 0 && slot < kWellKnownCount ? wellKnown_[slot] : nullptr;
}

void ConfigDocument::SetWellKnown(int slot, CDirectory* directory) {
    if (slot >= 0 && slot < kWellKnownCount) wellKnown_[slot] = directory;
}

int ConfigDocument::GetArmType(int arm) const { return ValidArm(arm) ? armTypes_[arm] : 0; }

bool ConfigDocument::IsBayUsed(int bay) const { return bay == 0 || bay == 1 ? bayUsed_[bay] : false; }

int ConfigDocument::GetArmLayout(int arm) const { return ValidArm(arm) ? metersPerArm_[arm] : 0; }

int ConfigDocument::GetArmMeterLayout(int arm, int meter) const {
    return ValidArm(arm) && meter >= 0 && meter < kArmSlots ? productsPerMeter_[arm][meter] : 0;
}

void ConfigDocument::SetArmLayoutFromType(int arm, int armType, int n, int r) {
    if (!ValidArm(arm)) return;
    // The counts come from an editable file: keep them inside the six slots.
    n = std::clamp(n, 0, kArmSlots);
    r = std::clamp(r, 0, kArmSlots - 1);
    auto& meters = metersPerArm_[arm];
    auto& products = productsPerMeter_[arm];
    meters = 0;
    products.fill(0);
    armTypes_[arm] = armType;
    // Unknown types leave the arm with no meters. Type 5 with n 4 and r 2 gives three meters: two
    // with one product and the last with 4 - 2 = 2.
    switch (armType) {
    case 0:
        meters = 1;
        products[0] = 1;
        break;
    case 1:
    case 4:
        meters = 1;
        products[0] = n;
        break;
    case 2:
        meters = n;
        for (int m = 0; m < n; ++m) products[m] = 1;
        break;
    case 3:
    case 6:
        meters = std::min(n, 2);
        for (int m = 0; m < meters; ++m) products[m] = 1;
        break;
    case 5:
        meters = r + 1;
        for (int m = 0; m < r; ++m) products[m] = 1;
        products[r] = std::max(n - r, 0);
        break;
    default:
        break;
    }
}

int ConfigDocument::DeriveArmLayout() {
    for (auto& m : metersPerArm_) m = 0;
    for (auto& row : productsPerMeter_) row.fill(0);

    CDirectory* layoutDir = wellKnown_[kDirLoadArmLayout];
    // Without the well-known layout directory, the second directory in the list is taken as the
    // layout.
    if (!layoutDir && directories_.size() > 1) layoutDir = directories_[1].get();
    const CSubdirectory* layout = layoutDir ? layoutDir->GetFirstSubdirectory() : nullptr;

    workingParam_ = FindByColumn(layout, "num_physical_arms");
    if (workingParam_) {
        armCount_ = std::clamp(SlotInt(workingParam_, 0), 1, kArmSlots);
    }
    // Without the parameter, the previous armCount_ is kept, clamped to 1..6.
    armCount_ = std::clamp(armCount_, 1, kArmSlots);

    bayUsed_ = {false, false};
    int examined = 0;
    for (const auto& dir : directories_) {
        // Only the first armCount_ arm_config directories are read. The i-th reads slot i of
        // bay_assignment, where 1 marks bay A, 2 bay B and 3 both.
        if (examined >= armCount_) break;
        if (dir->TableName() != "arm_config") continue;
        workingParam_ = FindInDirectory(dir.get(), "bay_assignment");
        if (workingParam_) {
            int bay = SlotInt(workingParam_, examined);
            if (bay == 1 || bay == 3) bayUsed_[0] = true;
            if (bay == 2 || bay == 3) bayUsed_[1] = true;
        }
        ++examined;
    }

    for (const auto& dir : directories_) {
        if (dir->TableName() != "dig_in_config") continue;
        // At most 43 input screens of the first dig_in_config directory are read, stopping once
        // both bays are used; a function from 45 to 48 marks both.
        for (int i = 0; i < dir->GetSubdirectoryCount() && i < 43 && !(bayUsed_[0] && bayUsed_[1]); ++i) {
            workingParam_ = FindByColumn(dir->GetSubdirectory(i), "dig_in_func");
            int func = SlotInt(workingParam_, i);
            if (func >= 45 && func <= 48) bayUsed_ = {true, true};
        }
        break;
    }

    for (int k = 0; k < armCount_; ++k) {
        std::string arm = "arm" + std::to_string(k + 1);
        // A missing column reads as 0, so type 0 gives the arm one meter with one product.
        int type = SlotInt(FindByColumn(layout, arm + "_config"), 0);
        int n = SlotInt(FindByColumn(layout, arm + "_num_prds"), 0);
        int r = SlotInt(FindByColumn(layout, arm + "_ratio_prds"), 0);
        SetArmLayoutFromType(k, type, n, r);
    }
    workingParam_ = nullptr;
    return 1;
}

}  // namespace ferrolyn
