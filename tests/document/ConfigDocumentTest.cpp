/*
 * Checks ConfigDocument before any file is read: its defaults, accessors that read on a negative
 * argument and store otherwise, the link-state names, dotted address text, and how an arm's type
 * and counts set its meter and product layout. TransferRequest's defaults are checked here too.
 */
#include <gtest/gtest.h>

#include "document/ConfigDocument.h"
#include "frame/TransferRunner.h"

namespace ferrolyn {
namespace {

TEST(ConfigDocumentTest, NewDocumentHasNoLink) {
    ConfigDocument doc;
    EXPECT_FALSE(doc.IsOnline());
    // A negative argument reads without storing, so a fresh document answers kLinkNone.
    EXPECT_EQ(doc.LinkState(-1), kLinkNone);
    EXPECT_EQ(doc.GetLinkStateText(), " ??? ");
    EXPECT_EQ(doc.GetArmCount(), 6);
    EXPECT_EQ(doc.GetControllerModel(), 4);
    EXPECT_EQ(doc.GetProtocol(), nullptr);
    EXPECT_EQ(doc.PortIndex(-1), -1);
    EXPECT_EQ(doc.StationAddress(-1), -1);
    EXPECT_EQ(doc.ProtocolType(-1), -1);
    EXPECT_EQ(doc.GetIPAddress(), 0xFFFFFFFFu);
    for (int arm = 0; arm < 6; ++arm) EXPECT_EQ(doc.ArmAddress(arm, -1), -1);
    // Each arm starts with one meter carrying one product.
    EXPECT_EQ(doc.GetArmLayout(0), 1);
    EXPECT_EQ(doc.GetArmMeterLayout(0, 0), 1);
    EXPECT_EQ(doc.GetFirstDirectory(), nullptr);
    for (int slot = 0; slot < kWellKnownCount; ++slot) EXPECT_EQ(doc.GetWellKnown(slot), nullptr);
}

TEST(ConfigDocumentTest, AccessorsReadOnNegativeAndStoreOtherwise) {
    ConfigDocument doc;
    doc.ArmAddress(2, 9);
    // Any negative value reads, so -5 returns the 9 stored just before.
    EXPECT_EQ(doc.ArmAddress(2, -5), 9);
    EXPECT_EQ(doc.StationAddress(0), 0);
    EXPECT_EQ(doc.StationAddress(-1), 0);
    EXPECT_EQ(doc.ArmAddress(6, 3), -1);  // outside the six arms: nothing stored
    EXPECT_EQ(doc.PortIndex(0), 0);
    EXPECT_EQ(doc.LinkState(kLinkOnline), kLinkOnline);
    EXPECT_EQ(doc.GetLinkStateText(), "ONLINE");
    std::string header = "legacy";
    EXPECT_EQ(doc.LegacyHeaderText(&header), "legacy");
    // A null pointer reads the stored header text without replacing it.
    EXPECT_EQ(doc.LegacyHeaderText(nullptr), "legacy");
}

TEST(ConfigDocumentTest, LinkStateNames) {
    const char* expected[] = {" ??? ", "Offline", "Read Only", "Limited Access", "ONLINE"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(LinkStateNames[i], expected[i]);
    // Indexes outside the five names give empty text.
    EXPECT_EQ(LinkStateText(-1), "");
    EXPECT_EQ(LinkStateText(5), "");
}

TEST(ConfigDocumentTest, FormatIPAddressMostSignificantByteFirst) {
    ConfigDocument doc;
    // The top byte prints first: 0xC0 gives 192 and 0xA8 gives 168.
    doc.SetIPAddress(0xC0A80001u);
    doc.FormatIPAddress();
    EXPECT_EQ(doc.GetIPAddressText(), "192.168.0.1");
    doc.SetIPAddress(0x7F000001u);
    doc.FormatIPAddress();
    EXPECT_EQ(doc.GetIPAddressText(), "127.0.0.1");
}

TEST(ConfigDocumentTest, ArmTypeLayouts) {
    struct Case {
        int type, n, r, meters;
        std::array<int, 6> products;
    };
    const Case cases[] = {
        {0, 4, 0, 1, {1, 0, 0, 0, 0, 0}},
        {1, 4, 0, 1, {4, 0, 0, 0, 0, 0}},
        {4, 3, 0, 1, {3, 0, 0, 0, 0, 0}},
        {2, 3, 0, 3, {1, 1, 1, 0, 0, 0}},
        {3, 5, 0, 2, {1, 1, 0, 0, 0, 0}},
        {6, 1, 0, 1, {1, 0, 0, 0, 0, 0}},
        {5, 3, 1, 2, {1, 2, 0, 0, 0, 0}},
        {7, 3, 1, 0, {0, 0, 0, 0, 0, 0}},
        // counts from an edited file stay inside the six slots
        {2, 40, 0, 6, {1, 1, 1, 1, 1, 1}},
        {5, 9, 30, 6, {1, 1, 1, 1, 1, 1}},
        {1, -4, 0, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ConfigDocument doc;
        // Each case sets arm 2 and reads back its meter count and each of its six meters' product
        // counts. For example, type 5 with n 3 and r 1 gives two meters with 1 and 2 products, and
        // a negative n leaves one meter with none.
        doc.SetArmLayoutFromType(2, c.type, c.n, c.r);
        SCOPED_TRACE("type " + std::to_string(c.type) + " n " + std::to_string(c.n) + " r " + std::to_string(c.r));
        EXPECT_EQ(doc.GetArmType(2), c.type);
        EXPECT_EQ(doc.GetArmLayout(2), c.meters);
        for (int m = 0; m < 6; ++m) EXPECT_EQ(doc.GetArmMeterLayout(2, m), c.products[m]) << "meter " << m;
    }
}

TEST(ConfigDocumentTest, TransferRequestDefaults) {
    TransferRequest request;
    EXPECT_EQ(request.kind, TransferKind::Firmware);
    EXPECT_EQ(request.direction, TransferDirection::Push);
    EXPECT_TRUE(request.controllerAddress.empty());
    EXPECT_TRUE(request.localPath.empty());
    EXPECT_TRUE(request.doNotOpen);
    EXPECT_EQ(request.session, nullptr);
}

}  // namespace
}  // namespace ferrolyn
