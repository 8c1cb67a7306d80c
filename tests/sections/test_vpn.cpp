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
    std::u16string Attr(NodeRef node, std::u16string_view wszName) const
    {
        std::u16string wsz = u"<missing>";
        node.GetAttribute(wszName, wsz);
        return wsz;
    }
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
    EXPECT_EQ(rTypes.ItemText(2), u"IPsec");
    EXPECT_EQ(rTypes.Selection(), 1);
    EXPECT_TRUE(f.page.IsChecked(Page::IDC_TUNNEL));
    EXPECT_EQ(f.page.SelectionOf(Page::IDC_COMPRESSION), 2);
    EXPECT_EQ(f.page.SelectionOf(Page::IDC_TRANSPORT), 2);
    f.ExpectEnabling(true, true, false);

    // Letter case does not matter for the choice, and the document's spelling is kept.
    ASSERT_TRUE(f.LoadText(WithType("openVPN")));
    EXPECT_EQ(rTypes.Selection(), 1);
    f.page.Store();
    EXPECT_EQ(f.StoredType(), u"openVPN");

    // A type the device does not offer: no selection, kept through Load and Store.
    ASSERT_TRUE(f.LoadText(WithType("WireGuard")));
    EXPECT_EQ(rTypes.Selection(), -1);
    f.ExpectEnabling(true, true, false);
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

    f.page.Enable(false);
    EXPECT_FALSE(f.Enabled(Page::IDC_VPN_TYPE));
}

TEST(VpnPage, ReadsWhatIsThereAndStoresTheWholeSection)
{
    SVpnFixture f;
    // Without the offered list the read fails; the other items are still read.
    EXPECT_FALSE(f.LoadText(Replaced(Replaced(SampleDocumentText(), "<kov:VPNTypes>", "<kov:Elsewhere>"),
                                     "</kov:VPNTypes>", "</kov:Elsewhere>")));
    EXPECT_EQ(f.page.Find<CDropDownList>(Page::IDC_VPN_TYPE)->ItemCount(), 1);
    EXPECT_EQ(f.page.TextOf(Page::IDC_EXTERNAL_ADDRESS), u"vpn.dovrane-fleet.example");
    // So does a compression text outside its table.
    EXPECT_FALSE(f.LoadText(Replaced(SampleDocumentText(), "<kov:Compression kov:Enable=\"No\"/>",
                                     "<kov:Compression kov:Enable=\"no\"/>")));
    EXPECT_EQ(f.page.SelectionOf(Page::IDC_COMPRESSION), 0);
    EXPECT_EQ(f.page.SelectionOf(Page::IDC_TRANSPORT), 2);

    // A document without VPN support loads the defaults with only "None" offered, and storing
    // still writes the whole section under the root.
    EXPECT_FALSE(f.LoadText(
        Replaced(Replaced(SampleDocumentText(), "<kov:VPNParams kov:VPNType", "<kov:Gone kov:VPNType"),
                 "</kov:VPNParams>", "</kov:Gone>")));
    EXPECT_EQ(f.page.Find<CDropDownList>(Page::IDC_VPN_TYPE)->ItemCount(), 1);
    EXPECT_EQ(f.page.SelectionOf(Page::IDC_VPN_TYPE), 0);
    f.page.Store();
    NodeRef stored = f.Stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(f.Attr(stored, u"kov:TransportProtocol"), u"Any");
    EXPECT_EQ(f.Attr(stored.FindChild(u"kov:Compression"), u"kov:Enable"), u"Undefined");
    EXPECT_EQ(f.Attr(stored.FindChild(u"kov:RoutingNetwork"), u"kov:Enable"), u"False");
    ASSERT_TRUE(stored.FindChild(u"kov:ConfigurationFile"));
    EXPECT_EQ(stored.FindChild(u"kov:VPNTypes").ChildCount(), 0u);

    // The offered list is written back in order, without the erase mark; address as typed.
    f.holder.ChangeDocument().CreateRoot(u"kov:DeviceProgramParameters", kKovNamespaceUri);
    ASSERT_TRUE(f.LoadText(SampleDocumentText()));
    f.page.Type(Page::IDC_EXTERNAL_ADDRESS, u" 198.51.100.20 ");
    f.page.Click(Page::IDC_BRIDGE);
    f.page.Store();
    stored = f.Stored();
    NodeRef types = stored.FindChild(u"kov:VPNTypes");
    ASSERT_EQ(types.ChildCount(), 2u);
    EXPECT_EQ(f.Attr(types.FirstChild().NextSibling(), u"kov:Name"), u"IPsec");
    EXPECT_EQ(f.Attr(types, u"__merge_options"), u"<missing>");
    EXPECT_EQ(stored.FindChild(u"kov:ServerAddress").Text(), u" 198.51.100.20 ");
    EXPECT_EQ(f.Attr(stored.FindChild(u"kov:RoutingNetwork"), u"kov:Enable"), u"False");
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
    auto fnEdit = [&](NodeRef root) {
        NodeRef section = root.FindChild(u"kov:VPNParams");
        section.FindChild(u"kov:Certificate").SetText(wszCertificate);
        section.FindChild(u"kov:ConfigurationFile").SetText(wszConfiguration);
    };
    SVpnFixture f;
    ASSERT_TRUE(f.LoadText(SampleDocumentText(), EDocumentState::Device, fnEdit));
    f.page.Store();
    std::string sChange;
    ASSERT_TRUE(f.holder.ChangeDocument().ToUtf8(sChange));

    SVpnFixture g;
    g.LoadText(sChange);
    EXPECT_EQ(g.page.Record().wszCertificate, wszCertificate);
    EXPECT_EQ(g.page.Record().wszConfigurationFile, wszConfiguration);
    EXPECT_EQ(g.page.Record().wszCACertificate, f.page.Record().wszCACertificate);
    EXPECT_EQ(g.page.Record().vOfferedTypes, f.page.Record().vOfferedTypes);
}

TEST(VpnPage, SecurityDialogEditsTheRecordItself)
{
    CTestDir dir;
    const std::filesystem::path certificate = dir.Path() / "client.crt";
    WriteBytes(certificate, "Subject: patrol7\nIssuer: Fleet CA\n-----BEGIN CERTIFICATE-----\nMIIB\nZTCC\n"
                            "-----END CERTIFICATE-----\nBag Attributes: none\n");
    const std::filesystem::path key = dir.Path() / "client.key";
    WriteBytes(key, "\xEF\xBB\xBF-----BEGIN PRIVATE KEY-----\r\nMIGH\r\n-----END PRIVATE KEY-----\r\n");
    const std::filesystem::path oneByte = dir.Path() / "broken.crt";
    WriteBytes(oneByte, "x");

    SVpnFixture f;
    ASSERT_TRUE(f.LoadText(SampleDocumentText()));
    const std::u16string wszCertificate = f.page.Record().wszCertificate;

    // Unticking counts at once, even after Cancel; the texts do not.
    f.host.ExpectDialog(u"VPN Security", [](CDialog& dlg) {
        EXPECT_TRUE(dlg.IsChecked(Sec::IDC_CERTIFICATE) && dlg.IsEnabled(Sec::IDC_CERTIFICATE_TEXT));
        EXPECT_FALSE(dlg.IsChecked(Sec::IDC_PRIVATE_KEY) || dlg.IsEnabled(Sec::IDC_PRIVATE_KEY_FILE));
        dlg.Type(Sec::IDC_CA_CERTIFICATE_TEXT, u"lost");
        dlg.Click(Sec::IDC_CERTIFICATE);
        EXPECT_FALSE(dlg.IsEnabled(Sec::IDC_CERTIFICATE_TEXT) || dlg.IsEnabled(Sec::IDC_CERTIFICATE_FILE));
        dlg.PressCancel();
    });
    f.page.Click(Page::IDC_SECURITY);
    f.page.Store();
    NodeRef stored = f.Stored();
    EXPECT_EQ(f.Attr(stored.FindChild(u"kov:Certificate"), u"kov:Enable"), u"False");
    EXPECT_EQ(stored.FindChild(u"kov:Certificate").Text(), wszCertificate);
    EXPECT_NE(stored.FindChild(u"kov:CACertificate").Text(), u"lost");

    // Files: a certificate is cut to its PEM block, a key is taken whole, a file that is not
    // text changes nothing and tells nothing.
    f.host.QueueFile(certificate.u16string());
    f.host.QueueFile(oneByte.u16string());
    f.host.QueueFile(key.u16string());
    f.host.ExpectDialog(u"VPN Security", [](CDialog& dlg) {
        dlg.Click(Sec::IDC_CERTIFICATE);
        dlg.Click(Sec::IDC_CERTIFICATE_FILE);
        EXPECT_EQ(dlg.TextOf(Sec::IDC_CERTIFICATE_TEXT),
                  u"-----BEGIN CERTIFICATE-----\nMIIB\nZTCC\n-----END CERTIFICATE-----\n");
        const std::u16string wszCa = dlg.TextOf(Sec::IDC_CA_CERTIFICATE_TEXT);
        dlg.Click(Sec::IDC_CA_CERTIFICATE_FILE);
        EXPECT_EQ(dlg.TextOf(Sec::IDC_CA_CERTIFICATE_TEXT), wszCa);
        dlg.Click(Sec::IDC_PRIVATE_KEY);
        dlg.Click(Sec::IDC_PRIVATE_KEY_FILE);
        EXPECT_EQ(dlg.TextOf(Sec::IDC_PRIVATE_KEY_TEXT),
                  u"-----BEGIN PRIVATE KEY-----\r\nMIGH\r\n-----END PRIVATE KEY-----\r\n");
        dlg.Type(Sec::IDC_AUTHENTICATION_TEXT, u"refused: the box is not ticked");
        dlg.PressOk();
    });
    f.page.Click(Page::IDC_SECURITY);
    EXPECT_TRUE(f.host.Messages().empty());
    const std::vector<SFileDialogRecord>& vDialogs = f.host.FileDialogs();
    ASSERT_EQ(vDialogs.size(), 3u);
    EXPECT_EQ(vDialogs[0].options.wszDefaultExt, u"crt");
    EXPECT_EQ(vDialogs[0].options.wszFilter,
              u"Certificate files (*.crt)|*.crt|Certificate files (*.cert)|*.cert|All Files (*.*)|*.*|");
    EXPECT_EQ(vDialogs[1].options.wszInitialPath, u"ca.crt");
    EXPECT_TRUE(vDialogs[2].options.bMustExist);
    EXPECT_EQ(vDialogs[2].options.wszFilter, u"Private keys (*.key)|*.key|All Files (*.*)|*.*|");
    f.page.Store();
    stored = f.Stored();
    EXPECT_EQ(f.Attr(stored.FindChild(u"kov:PrivateKey"), u"kov:Enable"), u"True");
    EXPECT_EQ(stored.FindChild(u"kov:Certificate").Text(),
              u"-----BEGIN CERTIFICATE-----\nMIIB\nZTCC\n-----END CERTIFICATE-----\n");
    EXPECT_EQ(stored.FindChild(u"kov:Authentication").Text(), u"");
    EXPECT_TRUE(f.host.Errors().empty());
    EXPECT_TRUE(f.host.AllConsumed());
}

TEST(VpnPage, PemBlockCutting)
{
    const std::pair<std::u16string, std::u16string> kCases[] = {
        // A header before a BEGIN line and a trailer after the END line go.
        {u"Bag\r\n-----BEGIN CERTIFICATE-----\r\nA\n-----END CERTIFICATE-----\ntrailer\n",
         u"-----BEGIN CERTIFICATE-----\r\nA\n-----END CERTIFICATE-----\n"},
        // A BEGIN marker that does not start a line keeps what precedes it.
        {u"x -----BEGIN CERTIFICATE-----\nA\n", u"x -----BEGIN CERTIFICATE-----\nA\n"},
        // Only an END marker followed by a line feed ends the block.
        {u"-----BEGIN CERTIFICATE-----\nA\n-----END CERTIFICATE-----\r\ntrailer",
         u"-----BEGIN CERTIFICATE-----\nA\n-----END CERTIFICATE-----\r\ntrailer"},
        {u"-----BEGIN CERTIFICATE-----\nA\n-----END CERTIFICATE-----",
         u"-----BEGIN CERTIFICATE-----\nA\n-----END CERTIFICATE-----"},
        {u"no markers\n", u"no markers\n"},
        {u"", u""},
    };
    for (const auto& [wszIn, wszOut] : kCases)
        EXPECT_EQ(CutToPemBlock(wszIn), wszOut) << std::string(wszIn.begin(), wszIn.end());
}

TEST(VpnPage, ConfigurationFileEditorLoadsSavesAndTellsAFailedSave)
{
    CTestDir dir;
    const std::u16string wszText = u"client\r\nremote vpn.example 1194\r\n# Zürich Ω\r\n";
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
        ASSERT_EQ(f.host.Messages().size(), 1u);
        EXPECT_EQ(f.host.LastMessage().wszText,
                  u"The text could not be saved to the file:\n" + unwritable.u16string());
        EXPECT_EQ(f.host.LastMessage().wszCaption, u"VPN Configuration File");
        dlg.PressOk();
    });
    f.page.Click(Page::IDC_EDIT_CONFIGURATION_FILE);
    // Saved as UTF-8 without a mark.
    EXPECT_EQ(ReadBytes(saved), "client\r\nremote vpn.example 1194\r\n# Z\xC3\xBCrich \xCE\xA9\r\n");
    EXPECT_EQ(f.page.Record().wszConfigurationFile, wszText);

    // The file dialogs start at the last file; Cancel keeps the record's text.
    f.host.ExpectDialog(u"VPN Configuration File", [&](CDialog& dlg) {
        dlg.Type(Ed::IDC_TEXT, u"lost");
        dlg.PressCancel();
    });
    f.page.Click(Page::IDC_EDIT_CONFIGURATION_FILE);
    f.host.QueueFile(std::nullopt);
    f.host.ExpectDialog(u"VPN Configuration File", [&](CDialog& dlg) {
        dlg.Click(Ed::IDC_LOAD_FROM_FILE);
        dlg.PressCancel();
    });
    f.page.Click(Page::IDC_EDIT_CONFIGURATION_FILE);
    EXPECT_EQ(f.host.FileDialogs().back().options.wszInitialPath, unwritable.u16string());
    EXPECT_EQ(f.host.FileDialogs().back().options.wszFilter, u"All Files (*.*)|*.*|");
    f.page.Store();
    EXPECT_EQ(f.Attr(f.Stored().FindChild(u"kov:ConfigurationFile"), u"kov:Enable"), u"True");
    EXPECT_EQ(f.Stored().FindChild(u"kov:ConfigurationFile").Text(), wszText);
    EXPECT_TRUE(f.host.Errors().empty());
    EXPECT_TRUE(f.host.AllConsumed());
}

} // namespace
} // namespace kov::test
