// A whole session with recognisable secrets: the configuration password, device passwords, a
// VPN key and a Wi-Fi pass phrase go to the device and into the parameter file the operator
// saves, and nowhere else: not into the Log view, the status texts and messages, standard error,
// the files the program writes, a thread-state report or a crash report, even one taken while
// a document that holds them is being read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "common/PluggedSim.h"
#include "sections/DeviceIdentification.h"
#include "sections/Vpn.h"
#include "sections/Wifi.h"
#include "shell/MainDialogs.h"
#include "shell/ShellTestKit.h"
#include "support/CrashLedger.h"
#include "support/ScopeFrame.h"
#include "support/TextCodec.h"

// ---- A report from inside the reading of a parameter document -------------------------------
// The reader allocates while its trace scopes are open; the first allocation inside them, once
// armed, takes the state report then (or crashes, for a crash report) as a fault there would.

namespace {

// Armed on the test's own thread, which reads the documents; other threads are left alone.
thread_local bool t_bArmed = false;
thread_local bool t_bCrashWhenReached = false;
thread_local bool t_bInHook = false;
char g_aReport[1 << 16];
int g_iReportLength = 0;

bool ReadingADocument()
{
    for (const kov::ScopeFrame* pScope = kov::ScopeFrame::Current(); pScope; pScope = pScope->Enclosing())
        if (std::strcmp(pScope->Label(), "VT::FXML") == 0)
            return true;
    return false;
}

void OnAllocation()
{
    if (!t_bArmed || t_bInHook)
        return;
    t_bInHook = true;
    if (ReadingADocument()) {
        if (t_bCrashWhenReached)
            std::raise(SIGSEGV);
        g_iReportLength = kov::WriteThreadsStateReport(g_aReport, sizeof g_aReport);
        t_bArmed = false;
    }
    t_bInHook = false;
}

void* Allocate(std::size_t nBytes)
{
    OnAllocation();
    return std::malloc(nBytes ? nBytes : 1);
}

} // namespace

void* operator new(std::size_t nBytes)
{
    if (void* p = Allocate(nBytes))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t nBytes)
{
    return operator new(nBytes);
}
void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept
{
    return Allocate(nBytes);
}
void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept
{
    return Allocate(nBytes);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace kov::test {
namespace {

namespace fs = std::filesystem;

constexpr char kConfigPassword[] = "Cfg-Unlock-4q7Z";
const std::vector<std::string> kSecrets = {
    kConfigPassword,
    "client-1207", // the device's client password, near the start of its document
    "Client-Pass-8kW2",     "Viewer-Pass-3mN5",
    "Admin-Pass-9xT1",      Utf16ToUtf8(AdminPasswordHash(u"Admin-Pass-9xT1")),
    "VpnKey-Material-6hR8", "Wifi-Phrase-5vB3",
};

// Every secret that occurs in sText, for a readable failure.
std::string SecretsIn(const std::string& sText)
{
    std::string sFound;
    for (const std::string& sSecret : kSecrets)
        if (sText.find(sSecret) != std::string::npos)
            sFound += sSecret + " ";
    return sFound;
}

// The report taken by the next document reading; it must show the reading and not the text.
std::string ArmedReport()
{
    EXPECT_FALSE(t_bArmed) << "no document was read";
    const std::string sReport(g_aReport, size_t(std::max(g_iReportLength, 0)));
    EXPECT_NE(sReport.find("VT::FXML"), std::string::npos) << sReport;
    EXPECT_NE(sReport.find("<withheld, "), std::string::npos) << sReport;
    g_iReportLength = 0;
    return sReport;
}

class SecretsStayInTheDevice : public CFrameTest {
protected:
    SecretsStayInTheDevice() { SetReportFolder((m_folder.Path() / "KOV").string()); }
    ~SecretsStayInTheDevice() override { SetReportFolder(""); }
};

TEST_F(SecretsStayInTheDevice, AWholeSessionShowsNoneOfThem)
{
    using Ident = CMainDevicePropertiesDlg;
    using Sec = CVPNAuthenticationDlg;
    testing::internal::CaptureStderr();
    SSimDeviceOptions options;
    options.oPassword = kConfigPassword;
    CPluggedSim device(m_sRoot, "sim", options);
    auto& host = m_view.m_host;
    std::string sReports;

    // Connected: the device asks for its password, then sends its document.
    host.ExpectDialog(u"Password Request", [](CDialog& dlg) {
        dlg.Type(CPwdDlg::IDC_PASSWORD, Utf8ToUtf16(kConfigPassword));
        dlg.PressOk();
    });
    t_bArmed = true;
    ASSERT_TRUE(WaitStatus(u"Parameters loaded", true));
    sReports += ArmedReport();

    // Passwords and a key typed into the pages, then written to the device.
    Ident& ident = m_pFrame->DeviceIdentificationPage();
    ident.Type(Ident::IDC_CLIENT_PASSWORD, u"Client-Pass-8kW2");
    ident.Type(Ident::IDC_CONFIG_PASSWORD, u"Viewer-Pass-3mN5");
    ident.Type(Ident::IDC_ADMIN_PASSWORD, u"Admin-Pass-9xT1");
    auto* pVpn = dynamic_cast<CVPNParamsDlg*>(m_pFrame->PageArea().PageOf(kSubjectVpn));
    ASSERT_NE(pVpn, nullptr);
    host.ExpectDialog(u"VPN Security", [](CDialog& dlg) {
        if (!dlg.IsChecked(Sec::IDC_PRIVATE_KEY))
            dlg.Click(Sec::IDC_PRIVATE_KEY);
        dlg.Type(Sec::IDC_PRIVATE_KEY_TEXT, u"-----BEGIN PRIVATE KEY-----\nVpnKey-Material-6hR8\n");
        dlg.PressOk();
    });
    pVpn->Click(CVPNParamsDlg::IDC_SECURITY);
    auto* pWifi = dynamic_cast<CWifiParamsDlg*>(m_pFrame->PageArea().PageOf(kSubjectWifi));
    ASSERT_NE(pWifi, nullptr);
    pWifi->Type(CWifiParamsDlg::IDC_PASSPHRASE, u"Wifi-Phrase-5vB3");
    m_pFrame->OnCommand(ID_WRITE_TO_DEVICE);
    ASSERT_TRUE(WaitStatus(u"Parameters saved"));
    const std::string sDeviceDocument = device.Device().DocumentText();
    EXPECT_NE(sDeviceDocument.find("VpnKey-Material-6hR8"), std::string::npos);
    EXPECT_NE(sDeviceDocument.find("Wifi-Phrase-5vB3"), std::string::npos);
    EXPECT_NE(sDeviceDocument.find("Client-Pass-8kW2"), std::string::npos);

    // Read back, saved to a file and opened again: each reading reports without the texts.
    t_bArmed = true;
    ASSERT_TRUE(m_pFrame->Holder().RequestParameters());
    ASSERT_TRUE(WaitStatus(u"Parameters loaded"));
    sReports += ArmedReport();
    const fs::path parameterFile = m_folder.Path() / "unit7.mdc";
    host.QueueFile(parameterFile.u16string());
    m_pFrame->OnCommand(ID_FILE_SAVE_AS);
    ASSERT_NE(ReadFileBytes(parameterFile).find("Client-Pass-8kW2"), std::string::npos);
    EXPECT_EQ(FileMode(parameterFile), 0600u);
    host.QueueFile(parameterFile.u16string());
    t_bArmed = true;
    m_pFrame->OnCommand(ID_FILE_OPEN);
    sReports += ArmedReport();

    // The program's own thread-state report, as Help > Diagnostic Information takes it.
    std::vector<char> aState(65536);
    const int iState = WriteThreadsStateReport(aState.data(), int(aState.size()));
    ASSERT_GT(iState, 0);
    sReports.append(aState.data(), size_t(iState));
    m_pFrame->OnClose();
    device.Unplug();
    ASSERT_TRUE(WaitStatus(u"Device disconnected"));

    EXPECT_EQ(SecretsIn(sReports), "") << sReports;
    EXPECT_EQ(SecretsIn(Utf16ToUtf8(m_pFrame->LogView().Text())), "");
    std::u16string wszShown;
    for (const std::u16string& wszStatus : m_view.m_vStatus)
        wszShown += wszStatus + u"\n";
    for (const SMessageRecord& message : host.Messages())
        wszShown += message.wszCaption + u": " + message.wszText + u"\n";
    EXPECT_EQ(SecretsIn(Utf16ToUtf8(wszShown)), "") << Utf16ToUtf8(wszShown);
    const std::string sStandardError = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SecretsIn(sStandardError), "") << sStandardError;
    // Everything written besides the device and the file the operator saved: the options file.
    int nFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(m_folder.Path())) {
        if (entry.path() == parameterFile || entry.path().string().starts_with(m_sRoot))
            continue;
        if (entry.is_regular_file()) {
            ++nFiles;
            EXPECT_EQ(SecretsIn(ReadFileBytes(entry.path())), "") << entry.path();
            EXPECT_EQ(FileMode(entry.path()), 0600u) << entry.path();
        }
    }
    EXPECT_GE(nFiles, 1);
    EXPECT_TRUE(host.Errors().empty());
}

TEST(SecretsInCrashReports, ACrashWhileADocumentIsReadShowsNoneOfIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same folder in the dying child and here.
    const fs::path folder = fs::path(KOV_BINARY_DIR) / "test-output" / "secrets-crash";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path reports = folder / "data" / "KOV";
    const fs::path captured = folder / "stderr.txt";
    const std::string sDocument = "<kov:DeviceProgramParameters xmlns:kov=\"urn:dovrane:kov\">"
                                  "<kov:CaptureDeviceConfig kov:Password=\"Client-Pass-8kW2\"/>"
                                  "</kov:DeviceProgramParameters>";
    EXPECT_EXIT(
        {
            const int iFile = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(iFile, STDERR_FILENO);
            SetReportFolder(reports.string());
            InitCrashReporting("KOV Device Config", false);
            t_bCrashWhenReached = true;
            t_bArmed = true;
            TreeRef tree;
            tree.LoadFromText(sDocument);
        },
        [](int) { return true; }, "");
    std::string sCrashReport;
    for (const auto& entry : fs::directory_iterator(reports)) {
        if (entry.path().filename().string().starts_with("CrashReport_")) {
            sCrashReport += ReadFileBytes(entry.path());
            EXPECT_EQ(FileMode(entry.path()), 0600u);
        }
    }
    EXPECT_EQ(FileMode(reports), 0700u);
    EXPECT_EQ(FileMode(reports.parent_path()), 0700u);
    EXPECT_NE(sCrashReport.find("EXML::LFT"), std::string::npos) << sCrashReport;
    EXPECT_NE(sCrashReport.find("szText = <withheld, " + std::to_string(sDocument.size()) + " bytes>"),
              std::string::npos)
        << sCrashReport;
    EXPECT_EQ(SecretsIn(sCrashReport), "");
    EXPECT_EQ(SecretsIn(ReadFileBytes(captured)), "");
}

} // namespace
} // namespace kov::test
