// The Status page against a simulated local device: the values it shows for
// both generations, the three networks, the check box, the name length rule
// in ANSI bytes for both code pages, Enter, the refresh button, the reset
// dialog run for a new name, and timer 4 with its skip rules, which a box
// or dialog over the page does not stop.

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "AnsiText.h"
#include "CodePage.h"
#include "LocalDeviceWorld.h"
#include "OrvikButton.h"
#include "OrvikStatic.h"
#include "PlcMsgBox.h"
#include "ReSetLocalDev.h"
#include "ResourceBundle.h"
#include "Status.h"

namespace ambrel {
namespace {

// The network name the world is started with, unless a test passes another.
constexpr char kHomeNetwork[] = "HomeNet";
// The text the page shows, and fills into the name edit, for the default network.
const QString kDefaultPassword = QStringLiteral("HomePlugAV");

// A real click at the control's centre, so the page's own handlers run.
void Click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

// Concatenates piece times times. For example, Repeat("n", 23) is 23 bytes in Windows-1252, and a
// count of zero gives an empty string.
QString Repeat(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// What the reset dialog was opened with.
struct OpenedDialog {
    // Filled inside the modal hook when the dialog opens, before Cancel. It keeps the page's
    // pending name and the network name bytes the page put in the model's key request.
    bool opened = false;
    CreSetLocalDev::Caller caller{};
    CreSetLocalDev::Mode mode{};
    QString pending;
    std::string keyRequestName;
};

}  // namespace

class StatusPageTest : public QObject {
    Q_OBJECT
private:
    // cleanup resets page_ before world_, so the page never outlives the simulated device it
    // reads.
    std::unique_ptr<test::LocalDeviceWorld> world_;
    std::unique_ptr<test::HostedPage<CStatus>> page_;

    // Replaces any earlier world and page, starts the world on networkName, then builds and
    // activates the page, which reads the device at once. QVERIFY returns from the function it is
    // in, so it is wrapped in a lambda returning void. A failed start is recorded, but the page is
    // still built.
    CStatus& Open(plcsim::DeviceConfig local, const std::string& networkName = kHomeNetwork) {
        world_ = std::make_unique<test::LocalDeviceWorld>(std::move(local));
        [&] { QVERIFY(world_->StartUp(networkName)); }();
        page_ = std::make_unique<test::HostedPage<CStatus>>();
        page_->Activate();
        return **page_;
    }
    // Records the reset dialog and cancels it before Start.
    static void CancelResetDialog(OpenedDialog& seen) {
        // The lambda captures seen by reference, so seen must live until the modal run returns;
        // cleanup removes the hook after each test.
        DialogWindow::SetModalHook([&seen](DialogWindow& window) {
            auto* dialog = dynamic_cast<CreSetLocalDev*>(&window);
            QVERIFY(dialog != nullptr);
            seen.opened = true;
            seen.caller = dialog->GetCaller();
            seen.mode = dialog->GetMode();
            seen.pending = PendingNetworkName();
            // Read at opening time, which shows the page has already written the ANSI name into
            // keyRequest before it runs the dialog.
            seen.keyRequestName = std::string(FieldText(TheDeviceModel().keyRequest.networkName));
            Click(dialog->FindControl(CreSetLocalDev::kCancelButton));
        });
    }

private slots:
    void initTestCase() { QVERIFY(test::LoadTestBundle()); }
    // Destroys the page, then the world, and reloads the default bundle, since some tests switch
    // to language 2052.
    void cleanup() {
        DialogWindow::SetModalHook(nullptr);
        page_.reset();
        world_.reset();
        QVERIFY(test::LoadTestBundle());
    }

    // Traced through the rows: "INT6300-MAC-4-1-…" gives chip INT6300 and firmware
    // "INT6300-4-1-…", with the "-MAC" part dropped. The second generation's "MAC-QCA7420-1.1.0…"
    // gives 500A and "500A-1.1.0…". "INT6300-MAC", eleven characters long, leaves only INT6300 in
    // both places.
    void showsTheLocalDevice_data() {
        QTest::addColumn<int>("deviceId");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("chipAndFirmware");
        QTest::newRow("first generation") << 2 << "INT6300-MAC-4-1-4102-00-3679-20090724-FINAL-B"
                                          << "INT6300"
                                          << "INT6300-4-1-4102-00-3679-20090724-FINAL-B";
        QTest::newRow("second generation") << 0x20 << "MAC-QCA7420-1.1.0.844-04-20140321-CS"
                                           << "500A"
                                           << "500A-1.1.0.844-04-20140321-CS";
        QTest::newRow("version of eleven characters") << 2 << "INT6300-MAC"
                                                      << "INT6300"
                                                      << "INT6300";
    }
    void showsTheLocalDevice() {
        QFETCH(int, deviceId);
        QFETCH(QString, firmware);
        QFETCH(QString, chip);
        QFETCH(QString, chipAndFirmware);
        CStatus& page = Open(test::LocalDevice(static_cast<uint8_t>(deviceId), std::nullopt,
                                               firmware.toStdString()));

        // The MAC is shown with colons in upper case. The password shown, and the one stored in
        // the local device record, is DefaultDevicePassword of the local MAC.
        QCOMPARE(page.ValueText(CStatus::kMacValue), QStringLiteral("00:B0:52:12:34:56"));
        const auto password = DefaultDevicePassword(test::kLocalMac);
        QCOMPARE(page.ValueText(CStatus::kPasswordValue),
                 QString::fromLatin1(password.data(), password.size()));
        QCOMPARE(FieldText(TheDeviceModel().localDevice.password),
                 std::string_view(password.data(), password.size()));
        // The software value is the device-found text, and the refresh timer is already running
        // after Activate.
        QCOMPARE(page.ValueText(CStatus::kSoftwareValue), LoadUiString(res::kTextDeviceFoundValue));
        QCOMPARE(page.ValueText(CStatus::kChipValue), chip);
        QCOMPARE(page.ValueText(CStatus::kFirmwareValue), chipAndFirmware);
        QVERIFY(page.IsTimerRunning(CStatus::kRefreshTimer));
    }

    // An empty deviceNetwork starts the device on the default network, so the default text is
    // shown with the box ticked. A key from a name other than the user's shows as Unknown.
    void showsTheNetwork_data() {
        QTest::addColumn<QString>("deviceNetwork");  // empty: the default network
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("defaultTicked");
        QTest::newRow("default network") << "" << kDefaultPassword << true;
        QTest::newRow("the user's network") << kHomeNetwork << kHomeNetwork << false;
        QTest::newRow("another network") << "Neighbours"
                                         << "Unknown" << false;
    }
    void showsTheNetwork() {
        QFETCH(QString, deviceNetwork);
        QFETCH(QString, shown);
        QFETCH(bool, defaultTicked);
        std::optional<std::string> network;
        if (!deviceNetwork.isEmpty())
            network = deviceNetwork.toStdString();
        CStatus& page = Open(test::LocalDevice(2, network));

        QCOMPARE(page.ValueText(CStatus::kNetworkValue), shown);
        QCOMPARE(page.NameEdit()->text(), shown);
        QCOMPARE(page.DefaultNetworkBox()->isChecked(), defaultTicked);
        // The edit is enabled only while the box is unticked.
        QCOMPARE(page.NameEdit()->isEnabled(), !defaultTicked);
    }

    void checkBoxFillsOrEmptiesTheName() {
        CStatus& page = Open(test::LocalDevice(2, std::string(kHomeNetwork)));
        QCheckBox* box = page.DefaultNetworkBox();
        QVERIFY(!box->isChecked());

        Click(box);
        QCOMPARE(page.NameEdit()->text(), kDefaultPassword);
        QVERIFY(!page.NameEdit()->isEnabled());
        // Unticking empties the edit rather than restoring HomeNet.
        Click(box);
        QCOMPARE(page.NameEdit()->text(), QString());
        QVERIFY(page.NameEdit()->isEnabled());
    }

    // 4 to 23 bytes in the code page of the language: Windows-1252 for
    // English, GBK (two bytes a Chinese character) for Chinese.
    void nameLengthRule_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        const QString han = QStringLiteral("\u7F51");  // two bytes in GBK
        QTest::newRow("en, 3 bytes") << 1033 << "abc" << false;
        QTest::newRow("en, 4 bytes") << 1033 << "abcd" << true;
        QTest::newRow("en, 23 bytes") << 1033 << Repeat("n", 23) << true;
        QTest::newRow("en, 24 bytes") << 1033 << Repeat("n", 24) << false;
        // Each é is one byte in Windows-1252, so four of them make 4 bytes and pass.
        QTest::newRow("en, 4 accented letters, 4 bytes")
            << 1033 << Repeat(QStringLiteral("\u00E9"), 4) << true;
        QTest::newRow("en, Chinese is not in the code page") << 1033 << Repeat(han, 4) << false;
        // Worked counts: one character (2 bytes) and one letter make 3, refused; 11 characters and
        // a letter make 23, accepted; 12 characters make 24, refused.
        QTest::newRow("gbk, 1 character and 1 letter: 3 bytes") << 2052 << han + "a" << false;
        QTest::newRow("gbk, 2 characters: 4 bytes") << 2052 << Repeat(han, 2) << true;
        QTest::newRow("gbk, 11 characters and 1 letter: 23 bytes")
            << 2052 << Repeat(han, 11) + "a" << true;
        QTest::newRow("gbk, 12 characters: 24 bytes") << 2052 << Repeat(han, 12) << false;
        QTest::newRow("gbk, the default network password") << 2052 << kDefaultPassword << true;
    }
    void nameLengthRule() {
        QFETCH(int, language);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QVERIFY(test::LoadTestBundle(language));
        CStatus& page = Open(test::LocalDevice(2, std::string(kHomeNetwork)));
        TheAppSettings().langId = language;
        OpenedDialog seen;
        CancelResetDialog(seen);

        page.NameEdit()->setText(name);
        Click(page.FindControl(CStatus::kApplyButton));

        // An accepted name opens the reset dialog without a box, from the Status page, for this
        // adapter only. The typed name is pending and its ANSI bytes are in the key request. A
        // refused name shows only error box 4100.
        QCOMPARE(seen.opened, accepted);
        if (accepted) {
            QVERIFY(world_->asked.empty());
            QCOMPARE(seen.caller, CreSetLocalDev::Caller::kStatusPage);
            QCOMPARE(seen.mode, CreSetLocalDev::Mode::kSetNetworkLocal);
            QCOMPARE(seen.pending, name);
            QCOMPARE(seen.keyRequestName, ToAnsi(name.toStdU16String(), language).value());
        } else {
            QCOMPARE(world_->AskedTexts(), QStringList{LoadUiString(4100)});
            QCOMPARE(world_->asked.front().style, kMsgIconError);
        }
    }

    void enterAppliesTheName() {
        CStatus& page = Open(test::LocalDevice(2, std::string(kHomeNetwork)));
        OpenedDialog seen;
        CancelResetDialog(seen);
        page.NameEdit()->setText(QStringLiteral("Upstairs"));
        // Return in the edit does what Apply does.
        QTest::keyClick(page.NameEdit(), Qt::Key_Return);
        QVERIFY(seen.opened);
        QCOMPARE(seen.pending, QStringLiteral("Upstairs"));
    }

    // Cancelling the reset dialog changes nothing: the device keeps its key
    // and the page keeps what the user typed.
    void cancelledDialogKeepsWhatWasTyped() {
        // The device starts on the default network, so the box begins ticked; the click unticks it
        // before the name is typed.
        CStatus& page = Open(test::LocalDevice(2, std::nullopt));
        OpenedDialog seen;
        CancelResetDialog(seen);
        Click(page.DefaultNetworkBox());
        page.NameEdit()->setText(QStringLiteral("Upstairs"));
        Click(page.FindControl(CStatus::kApplyButton));
        QVERIFY(seen.opened);
        QVERIFY(world_->Local().NetworkKey() == kDefaultNetworkKey);
        QCOMPARE(page.NameEdit()->text(), QStringLiteral("Upstairs"));
        QVERIFY(!page.DefaultNetworkBox()->isChecked());
        QCOMPARE(page.ValueText(CStatus::kNetworkValue), QStringLiteral("HomePlugAV"));
    }

    // The name goes through the reset dialog to the device; the page then
    // shows the device on the user's new network.
    void applyingANameShowsTheNewNetwork() {
        CStatus& page = Open(test::LocalDevice(2, std::nullopt));
        QVERIFY(page.DefaultNetworkBox()->isChecked());
        int state = -1;
        DialogWindow::SetModalHook([&state](DialogWindow& window) {
            auto& dialog = static_cast<CreSetLocalDev&>(window);
            Click(dialog.FindControl(CreSetLocalDev::kStartButton));
            QVERIFY(QTest::qWaitFor([&dialog] { return dialog.State() >= 2; }, 20000));
            state = dialog.State();
            Click(dialog.FindControl(CreSetLocalDev::kCloseButton));
        });

        Click(page.DefaultNetworkBox());
        page.NameEdit()->setText(QStringLiteral("Upstairs"));
        Click(page.FindControl(CStatus::kApplyButton));

        QCOMPARE(state, int(CreSetLocalDev::kSucceeded));
        // The device's key is the one derived from the typed name, and the settings keep the name
        // as well.
        QVERIFY(world_->Local().NetworkKey() == DeriveNetworkKey("Upstairs"));
        QCOMPARE(TheAppSettings().NetWorkName, std::u16string(u"Upstairs"));
        QCOMPARE(page.ValueText(CStatus::kNetworkValue), QStringLiteral("Upstairs"));
        QVERIFY(!page.DefaultNetworkBox()->isChecked());
        QVERIFY(page.NameEdit()->isEnabled());
        QVERIFY(page.IsTimerRunning(CStatus::kRefreshTimer));
    }

    // Refresh reads the block again (a key set by another tool shows as an
    // unknown network) or says that the device is missing or unreadable.
    void refreshReadsTheBlockOrSaysSo_data() {
        // trouble picks what goes wrong before Refresh. An empty networkShown together with a
        // message means the value was cleared.
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("networkShown");
        QTest::addColumn<bool>("message");
        QTest::newRow("key set by another tool") << "other key"
                                                 << "Unknown" << false;
        QTest::newRow("device gone") << "silent"
                                     << "" << true;
        QTest::newRow("block unreadable") << "read fails" << kHomeNetwork << true;
    }
    void refreshReadsTheBlockOrSaysSo() {
        QFETCH(QString, trouble);
        QFETCH(QString, networkShown);
        QFETCH(bool, message);
        CStatus& page = Open(test::LocalDevice(2, std::string(kHomeNetwork)));
        QCOMPARE(page.ValueText(CStatus::kNetworkValue), QString::fromLatin1(kHomeNetwork));

        // A key from another tool gives Unknown without a box; a silent device empties the value
        // and shows the no-local-device box.
        if (trouble == "other key") {
            world_->Local().SetNetworkKey(DeriveNetworkKey("Neighbours"));
        } else if (trouble == "silent") {
            world_->Net().faults.Add({plcsim::FaultKind::Silent, std::nullopt, std::nullopt, 0});
        } else {
            // The key is changed too before the read fails. Still showing HomeNet therefore proves
            // the old value was kept rather than read again.
            world_->Local().SetNetworkKey(DeriveNetworkKey("Neighbours"));
            world_->Net().faults.Add({plcsim::FaultKind::WrongStatus, 0xA024, std::nullopt, 0});
        }
        Click(page.FindControl(CStatus::kRefreshButton));

        QCOMPARE(page.ValueText(CStatus::kNetworkValue), networkShown);
        QCOMPARE(world_->AskedTexts(),
                 message ? QStringList{LoadUiString(res::kTextNoLocalDevice)} : QStringList{});
    }

    // Timer 4 scans and shows the device again, silently; it skips while an
    // upgrade runs or an add-device dialog is open.
    void timerSkipRules_data() {
        QTest::addColumn<bool>("upgradeRunning");
        QTest::addColumn<bool>("deviceDialogOpen");
        QTest::newRow("nothing else running") << false << false;
        QTest::newRow("upgrade running") << true << false;
        QTest::newRow("add-device dialog open") << false << true;
    }
    void timerSkipRules() {
        QFETCH(bool, upgradeRunning);
        QFETCH(bool, deviceDialogOpen);
        CStatus& page = Open(test::LocalDevice(2, std::string(kHomeNetwork)));
        // A silent device, so a scan that does run finds nothing.
        world_->Net().faults.Add({plcsim::FaultKind::Silent, std::nullopt, std::nullopt, 0});
        TheDeviceModel().upgradeRunning = upgradeRunning ? 1 : 0;
        DeviceDialogOpen() = deviceDialogOpen ? 1 : 0;

        page.OnTimer(CStatus::kRefreshTimer);

        // When skipped, localFound stays 1 and the MAC and network values stay shown. Otherwise
        // localFound drops to 0 and both values are emptied. Either way no box appears and the
        // timer keeps running.
        const bool skipped = upgradeRunning || deviceDialogOpen;
        QCOMPARE(TheDeviceModel().localFound, skipped ? 1u : 0u);
        QCOMPARE(page.ValueText(CStatus::kMacValue).isEmpty(), !skipped);
        QCOMPARE(page.ValueText(CStatus::kNetworkValue).isEmpty(), !skipped);
        QVERIFY(world_->asked.empty());
        QVERIFY(page.IsTimerRunning(CStatus::kRefreshTimer));
        // upgradeRunning lives in the shared model, so it is set back to 0 here.
        TheDeviceModel().upgradeRunning = 0;
    }

    void focusLeavingOrHidingThePageStopsTheTimer() {
        CStatus& page = Open(test::LocalDevice(2, std::string(kHomeNetwork)));
        // An edit inside the host window but outside the page, at y 390, so it can take the focus
        // away from the page.
        auto* outside = new QLineEdit(&page_->Host());
        outside->setGeometry(0, 390, 100, 10);
        outside->show();
        page_->Host().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page_->Host()));

        // Moving focus between the page's own controls keeps the timer running. Focus outside
        // stops it, Activate starts it again, and hiding the page stops it.
        page.NameEdit()->setFocus();
        QVERIFY(page.IsTimerRunning(CStatus::kRefreshTimer));
        page.DefaultNetworkBox()->setFocus();  // within the page
        QVERIFY(page.IsTimerRunning(CStatus::kRefreshTimer));
        outside->setFocus();
        QVERIFY(!page.IsTimerRunning(CStatus::kRefreshTimer));

        page_->Activate();
        QVERIFY(page.IsTimerRunning(CStatus::kRefreshTimer));
        page.hide();
        QVERIFY(!page.IsTimerRunning(CStatus::kRefreshTimer));
    }

    // A message box or dialog the page opens takes the focus to its own
    // window; the page stays on show and keeps checking once a minute, so a
    // device that was missing is shown again when it comes back.
    void aBoxOrDialogOverThePageKeepsTheTimer_data() {
        QTest::addColumn<bool>("messageBox");
        QTest::newRow("no local device box") << true;
        QTest::newRow("cancelled reset dialog") << false;
    }
    void aBoxOrDialogOverThePageKeepsTheTimer() {
        QFETCH(bool, messageBox);
        CStatus& page = Open(test::LocalDevice(2, std::string(kHomeNetwork)));
        page_->Host().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page_->Host()));
        page.NameEdit()->setFocus();
        QVERIFY(page.IsTimerRunning(CStatus::kRefreshTimer));

        // The boxes run for real, so that they take the focus.
        SetMessageBoxHook(nullptr);
        // Records whether the focus moved into the dialog's own window while it ran.
        bool focusTaken = false;
        QString shown;
        DialogWindow::SetModalHook([&](DialogWindow& dialog) {
            focusTaken = QTest::qWaitFor([&] {
                return QApplication::focusWidget() != nullptr &&
                       QApplication::focusWidget()->window() == &dialog;
            });
            // For the message box, the text of every static on it is gathered and the box is
            // closed from outside. The other dialog opened here is the reset dialog, which is
            // cancelled.
            if (auto* box = qobject_cast<CPlcMsgBox*>(&dialog)) {
                for (const COrvikStatic* text : box->findChildren<COrvikStatic*>())
                    shown += text->text();
                box->CloseFromOutside();
            } else {
                Click(dialog.FindControl(CreSetLocalDev::kCancelButton));
            }
        });
        if (messageBox) {
            // A silent device plus Refresh gives the no-local-device box and empty values.
            world_->Net().faults.Add({plcsim::FaultKind::Silent, std::nullopt, std::nullopt, 0});
            Click(page.FindControl(CStatus::kRefreshButton));
            QVERIFY2(shown.contains(LoadUiString(res::kTextNoLocalDevice)), qPrintable(shown));
            QVERIFY(page.ValueText(CStatus::kMacValue).isEmpty());
        } else {
            // Apply with a valid name opens the reset dialog, which the hook cancels.
            page.NameEdit()->setText(QStringLiteral("GardenNet"));
            Click(page.FindControl(CStatus::kApplyButton));
        }
        QVERIFY(focusTaken);
        QVERIFY(page.IsTimerRunning(CStatus::kRefreshTimer));

        // The device answers again: the next tick shows it.
        world_->Net().faults.Clear();
        // A direct OnTimer call stands in for the next tick; with the faults cleared, the MAC is
        // shown again.
        page.OnTimer(CStatus::kRefreshTimer);
        QVERIFY(!page.ValueText(CStatus::kMacValue).isEmpty());
        QVERIFY(page.IsTimerRunning(CStatus::kRefreshTimer));
    }
};

}  // namespace ambrel

// QTEST_MAIN supplies main() and runs the private slots. The .moc include serves the Q_OBJECT
// class declared in this file.
QTEST_MAIN(ambrel::StatusPageTest)
#include "StatusPageTest.moc"
