#include "sections/Vpn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "PageTestKit.h"
#include "common/TestDir.h"
#include "sections/TextEditDlg.h"
#include "sim/SampleDocument.h"

namespace kov::test {
namespace {

using Page = CVPNParamsDlg;
using Sec = CVPNAuthenticationDlg;
using Ed = CEditTextFile;

struct SVpnFixture : SPageFixture<Page> {
    NodeRef Stored() const { return holder.ChangeDocument().Root().FindChild(u"kov:VPNParams"); }
    std::u16string StoredType() const { return Attr(Stored(), u"kov:VPNType"); }
    bool Enabled(int iId) const { return page.IsEnabled(iId); }
    // Enabling of "Use configuration file", the network controls and "Edit".
    void ExpectEnabling(bool bUseFile, bool bNetwork, bool bEdit) const
    {
        EXPECT_TRUE(Enabled(Page::IDC_VPN_TYPE));
        EXPECT_EQ(Enabled(Page::IDC_USE_CONFIGURATION_FILE), bUseFile);
        for (int iId : {Page::IDC_EXTERNAL_ADDRESS, Page::IDC_BRIDGE, Page::IDC_TUNNEL, Page::IDC_COMPRESSION,
                        Page::IDC_TRANSPORT, Page::IDC_SECURITY})
            EXPECT_EQ(Enabled(iId), bNetwork) << iId;
        EXPECT_EQ(Enabled(Page::IDC_EDIT_CONFIGURATION_FILE), bEdit);
    }
};

std::string WithType(const std::string& sType)
{
    return Replaced(SampleDocumentText(), "kov:VPNType=\"OpenVPN\"", "kov:VPNType=\"" + sType + "\"");
}

void WriteBytes(const std::filesystem::path& path, const std::string& sBytes)
{
    std::ofstream(path, std::ios::binary) << sBytes;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Utf16LeWithMark(std::u16string_view wsz)
{
    std::string s = "\xFF\xFE";
    for (char16_t ch : wsz) {
        s += static_cast<char>(ch & 0xFF);
        s += static_cast<char>(ch >> 8);
    }
    return s;
}

TEST(VpnPage, OffersTheDevicesTypesAndMatchesTheTypeWithoutCase)
{
    SVpnFixture f;
    ASSERT_TRUE(f.LoadText(SampleDocumentText()));
    const CDropDownList& rTypes = *f.page.Find<CDropDownList>(Page::IDC_VPN_TYPE);
    ASSERT_EQ(rTypes.ItemCount(), 3);
    EXPECT_EQ(rTypes.ItemText(0), u"None");
    EXPECT_EQ(rTypes.Selection(), 1);
    f.ExpectEnabling(true, true, false);

    // Letter case does not matter for the choice, and the document's spelling is kept.
    ASSERT_TRUE(f.LoadText(WithType("openVPN")));
    EXPECT_EQ(rTypes.Selection(), 1);
    f.page.Store();
    EXPECT_EQ(f.StoredType(), u"openVPN");

    // A type the device does not offer: no selection, kept through Load and Store.
    ASSERT_TRUE(f.LoadText(WithType("WireGuard")));
    EXPECT_EQ(rTypes.Selection(), -1);
    f.page.Store();
    EXPECT_EQ(f.StoredType(), u"WireGuard");

    // No type: "None", and everything but the type list is off until a type is chosen.
    ASSERT_TRUE(f.LoadText(WithType("")));
    EXPECT_EQ(rTypes.Selection(), 0);
    f.ExpectEnabling(false, false, false);
    f.page.Choose(Page::IDC_VPN_TYPE, 2);
    f.ExpectEnabling(true, true, false);
    f.page.Store();
    EXPECT_EQ(f.StoredType(), u"IPsec");
    f.page.Choose(Page::IDC_VPN_TYPE, 0);
    f.ExpectEnabling(false, false, false);
    f.page.Store();
    EXPECT_EQ(f.StoredType(), u"");
}

TEST(VpnPage, ReadsWhatIsThereAndStoresTheWholeSection)
{
    SVpnFixture f;
    // Without the offered list the read fails; the other items are still read.
    EXPECT_FALSE(f.LoadText(SampleDocumentText(), EDocumentState::Device, [](NodeRef root) {
        root.FindChild(u"kov:VPNParams").RemoveChildren(u"kov:VPNTypes");
    }));
    EXPECT_EQ(f.page.Find<CDropDownList>(Page::IDC_VPN_TYPE)->ItemCount(), 1);
    EXPECT_EQ(f.page.TextOf(Page::IDC_EXTERNAL_ADDRESS), u"vpn.dovrane-fleet.example");

    // The offered list is written back in order without the erase mark; the address as typed.
    ASSERT_TRUE(f.LoadText(SampleDocumentText()));
    f.page.Type(Page::IDC_EXTERNAL_ADDRESS, u" 198.51.100.20 ");
    f.page.Store();
    NodeRef types = f.Stored().FindChild(u"kov:VPNTypes");
    ASSERT_EQ(types.ChildCount(), 2u);
    EXPECT_EQ(Attr(types.FirstChild().NextSibling(), u"kov:Name"), u"IPsec");
    EXPECT_EQ(Attr(types, u"__merge_options"), u"<absent>");
    EXPECT_EQ(f.Stored().FindChild(u"kov:ServerAddress").Text(), u" 198.51.100.20 ");

    // A document without VPN support loads the defaults with only "None" offered, and storing
    // still writes the whole section under the root.
    f.holder.ChangeDocument().CreateRoot(u"kov:DeviceProgramParameters", kKovNamespaceUri);
    EXPECT_FALSE(f.LoadText(SampleDocumentText(), EDocumentState::Device,
                            [](NodeRef root) { root.RemoveChildren(u"kov:VPNParams"); }));
    EXPECT_EQ(f.page.SelectionOf(Page::IDC_VPN_TYPE), 0);
    f.page.Store();
    ASSERT_TRUE(f.Stored());
    EXPECT_EQ(Attr(f.Stored(), u"kov:TransportProtocol"), u"Any");
    EXPECT_EQ(Attr(f.Stored().FindChild(u"kov:Compression"), u"kov:Enable"), u"Undefined");
    EXPECT_TRUE(f.Stored().FindChild(u"kov:ConfigurationFile"));
    EXPECT_EQ(f.Stored().FindChild(u"kov:VPNTypes").ChildCount(), 0u);
}

TEST(VpnPage, LongTextsWithLineBreaksAndNonAsciiRoundTripThroughTheDocument)
{
    std::u16string wszCertificate = u"-----BEGIN CERTIFICATE-----\r\n";
    while (wszCertificate.size() < 300 * 1024)
        wszCertificate += u"MIIBZTCCAQoCFCKvGVnyJFLOG//lHnCWafr9Vk9iMAoGCCqGSM49BAMCMDcxHjAc\n";
    wszCertificate += u"-----END CERTIFICATE-----\r\n";
    std::u16string wszConfiguration;
    while (wszConfiguration.size() < 400 * 1024)
        wszConfiguration += u"remote vpn.example 1194 # Zürich <&> \"Ω\"\r\n\tverb 3\r";
    SVpnFixture f;
    ASSERT_TRUE(f.LoadText(SampleDocumentText(), EDocumentState::Device, [&](NodeRef root) {
        NodeRef section = root.FindChild(u"kov:VPNParams");
        section.FindChild(u"kov:Certificate").SetText(wszCertificate);
        section.FindChild(u"kov:ConfigurationFile").SetText(wszConfiguration);
    }));
    f.page.Store();
    std::string sChange;
    ASSERT_TRUE(f.holder.ChangeDocument().ToUtf8(sChange));

    SVpnFixture g;
    g.LoadText(sChange);
    EXPECT_EQ(g.page.Record().wszCertificate, wszCertificate);
    EXPECT_EQ(g.page.Record().wszConfigurationFile, wszConfiguration);
    EXPECT_EQ(g.page.Record().wszCACertificate, f.page.Record().wszCACertificate);
}

TEST(VpnPage, SecurityDialogEditsTheRecordItself)
{
    CTestDir dir;
    const std::filesystem::path certificate = dir.Path() / "client.crt";
    WriteBytes(certificate,
               "Subject: patrol7\n-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\nBag\n");
    const std::filesystem::path key = dir.Path() / "client.key";
    const char szKey[] = "-----BEGIN PRIVATE KEY-----\nMIGH\n-----END PRIVATE KEY-----\n"
                         "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\nBag";
    WriteBytes(key, std::string("\xEF\xBB\xBF") + szKey);
    const std::filesystem::path oneByte = dir.Path() / "broken.crt";
    WriteBytes(oneByte, "x");

    SVpnFixture f;
    ASSERT_TRUE(f.LoadText(SampleDocumentText()));
    const std::u16string wszCertificate = f.page.Record().wszCertificate;

    // Unticking counts at once, even after Cancel; the texts do not.
    f.host.ExpectDialog(u"VPN Security", [](CDialog& dlg) {
        EXPECT_FALSE(dlg.IsChecked(Sec::IDC_PRIVATE_KEY) || dlg.IsEnabled(Sec::IDC_PRIVATE_KEY_FILE));
        dlg.Type(Sec::IDC_CERTIFICATE_TEXT, u"lost");
        dlg.Click(Sec::IDC_CERTIFICATE);
        EXPECT_FALSE(dlg.IsEnabled(Sec::IDC_CERTIFICATE_TEXT) || dlg.IsEnabled(Sec::IDC_CERTIFICATE_FILE));
        dlg.PressCancel();
    });
    f.page.Click(Page::IDC_SECURITY);
    f.page.Store();
    EXPECT_EQ(Attr(f.Stored().FindChild(u"kov:Certificate"), u"kov:Enable"), u"False");
    EXPECT_EQ(f.Stored().FindChild(u"kov:Certificate").Text(), wszCertificate);

    // From files: a certificate cut to its PEM block, a key taken whole, a file that is not
    // text changing nothing and telling nothing.
    f.host.QueueFile(certificate.u16string());
    f.host.QueueFile(oneByte.u16string());
    f.host.QueueFile(key.u16string());
    f.host.ExpectDialog(u"VPN Security", [](CDialog& dlg) {
        dlg.Click(Sec::IDC_CERTIFICATE);
        dlg.Click(Sec::IDC_CERTIFICATE_FILE);
        const std::u16string wszCa = dlg.TextOf(Sec::IDC_CA_CERTIFICATE_TEXT);
        dlg.Click(Sec::IDC_CA_CERTIFICATE_FILE);
        EXPECT_EQ(dlg.TextOf(Sec::IDC_CA_CERTIFICATE_TEXT), wszCa);
        dlg.Click(Sec::IDC_PRIVATE_KEY);
        dlg.Click(Sec::IDC_PRIVATE_KEY_FILE);
        dlg.PressOk();
    });
    f.page.Click(Page::IDC_SECURITY);
    EXPECT_TRUE(f.host.Messages().empty());
    ASSERT_EQ(f.host.FileDialogs().size(), 3u);
    EXPECT_EQ(f.host.FileDialogs()[1].options.wszInitialPath, u"ca.crt");
    EXPECT_EQ(f.host.FileDialogs()[2].options.wszFilter, u"Private keys (*.key)|*.key|All Files (*.*)|*.*|");
    f.page.Store();
    EXPECT_EQ(f.Stored().FindChild(u"kov:Certificate").Text(),
              u"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    EXPECT_EQ(f.Stored().FindChild(u"kov:PrivateKey").Text(),
              std::u16string(szKey, szKey + sizeof szKey - 1));
    EXPECT_EQ(Attr(f.Stored().FindChild(u"kov:PrivateKey"), u"kov:Enable"), u"True");
    EXPECT_TRUE(f.host.Errors().empty() && f.host.AllConsumed());
}

TEST(VpnPage, PemCuttingKeepsWhatDoesNotStartOrEndALine)
{
    // A BEGIN marker that does not start a line keeps what precedes it; an END marker not
    // followed by a line feed keeps what follows it.
    EXPECT_EQ(CutToPemBlock(u"x -----BEGIN CERTIFICATE-----\nA\n"), u"x -----BEGIN CERTIFICATE-----\nA\n");
    EXPECT_EQ(CutToPemBlock(u"h\r\n-----BEGIN CERTIFICATE-----\nA\n-----END CERTIFICATE-----\r\nt"),
              u"-----BEGIN CERTIFICATE-----\nA\n-----END CERTIFICATE-----\r\nt");
}

TEST(VpnPage, ConfigurationFileEditorLoadsSavesAndTellsAFailedSave)
{
    CTestDir dir;
    const std::u16string wszText = u"client\r\n# Zürich Ω\r\n";
    const std::filesystem::path utf16 = dir.Path() / "client.ovpn";
    WriteBytes(utf16, Utf16LeWithMark(wszText));
    const std::filesystem::path saved = dir.Path() / "saved.ovpn";
    const std::filesystem::path unwritable = dir.Path() / "no-such-folder" / "x.ovpn";

    SVpnFixture f;
    ASSERT_TRUE(f.LoadText(SampleDocumentText()));
    f.page.Click(Page::IDC_USE_CONFIGURATION_FILE);
    f.ExpectEnabling(true, false, true);

    f.host.QueueFile(utf16.u16string());
    f.host.QueueFile(saved.u16string());
    f.host.QueueFile(unwritable.u16string());
    f.host.ExpectDialog(u"VPN Configuration File", [&](CDialog& dlg) {
        EXPECT_EQ(dlg.TextOf(Ed::IDC_TEXT).substr(0, 15), u"client\ndev tun\n");
        dlg.Click(Ed::IDC_LOAD_FROM_FILE);
        EXPECT_EQ(dlg.TextOf(Ed::IDC_TEXT), wszText);
        dlg.Click(Ed::IDC_SAVE_TO_FILE);
        EXPECT_TRUE(f.host.Messages().empty());
        dlg.Click(Ed::IDC_SAVE_TO_FILE);
        EXPECT_EQ(f.host.LastMessage().wszText,
                  u"The text could not be saved to the file:\n" + unwritable.u16string());
        EXPECT_EQ(f.host.LastMessage().wszCaption, u"VPN Configuration File");
        dlg.PressOk();
    });
    f.page.Click(Page::IDC_EDIT_CONFIGURATION_FILE);
    EXPECT_EQ(ReadBytes(saved), "client\r\n# Z\xC3\xBCrich \xCE\xA9\r\n"); // UTF-8, no mark

    // The next opening starts its file dialogs at the last file; Cancel keeps the record's text.
    f.host.QueueFile(std::nullopt);
    f.host.ExpectDialog(u"VPN Configuration File", [&](CDialog& dlg) {
        dlg.Type(Ed::IDC_TEXT, u"lost");
        dlg.Click(Ed::IDC_LOAD_FROM_FILE);
        dlg.PressCancel();
    });
    f.page.Click(Page::IDC_EDIT_CONFIGURATION_FILE);
    EXPECT_EQ(f.host.FileDialogs().back().options.wszInitialPath, unwritable.u16string());
    f.page.Store();
    EXPECT_EQ(f.Stored().FindChild(u"kov:ConfigurationFile").Text(), wszText);
    EXPECT_EQ(Attr(f.Stored().FindChild(u"kov:ConfigurationFile"), u"kov:Enable"), u"True");
    EXPECT_TRUE(f.host.Errors().empty() && f.host.AllConsumed());
}

} // namespace
} // namespace kov::test
