// The add-device dialog against a simulated powerline network: the input
// checks, pairing by password in both modes with the remembered devices and
// the Network page's refresh, and the dialog staying open while its worker
// runs.

#include <QLineEdit>
#include <QtTest>
#include <future>
#include <memory>

#include "AddRemDev.h"
#include "AnsiText.h"
#include "HeldReports.h"
#include "OrvikButton.h"
#include "PagesTestSupport.h"
#include "ResourceIds.h"
#include "WorkerRoutines.h"

namespace ambrel {
namespace {

// The password the simulated station is configured with. It has 19 characters in four groups of
// four letters joined by hyphens, which is the form IsDevicePasswordForm accepts.
constexpr const char* kPassword = "ABCD-EFGH-IJKL-MNOP";
// Has the accepted form but is not the station's password, so the input checks pass and only the
// pairing fails, ending in kFailed.
constexpr const char* kWrongPassword = "ZZZZ-ZZZZ-ZZZZ-ZZZZ";

// Stored as int in the data columns and cast back with Mode(mode). kRemote opens the dialog on a
// listed row; kNew opens it with no record and row -1.
enum Mode { kRemote = 0, kNew = 1 };

// One dialog over the simulated devices, opened as the Network page opens it.
struct Opened {
    // Sets setKeyByPassword to 1 for kNew and 0 for kRemote, and raises the DeviceDialogOpen flag
    // before the dialog exists. The tests then check that the dialog lowers the flag to 0 when it
    // ends. For kRemote, row must be an index returned by SimulatedDevices::List, since the record
    // pointer goes straight into deviceList.records.
    Opened(Mode mode, int row) {
        TheDeviceModel().setKeyByPassword = mode == kNew ? 1 : 0;
        DeviceDialogOpen() = 1;
        const DeviceRecord* record =
            mode == kRemote ? &TheDeviceModel().deviceList.records[row] : nullptr;
        dialog = std::make_unique<CAddRemDev>(&page, record, mode == kRemote ? row : -1);
        dialog->show();
    }
    // Writes both edits with setText, not key clicks. QLineEdit::setText cuts the text to the
    // edit's maximum length, which the "20 typed, 19 kept" rows rely on.
    void Type(const QString& name, const QString& password) {
        dialog->Control<QLineEdit>(CAddRemDev::kNameEdit)->setText(name);
        dialog->Control<QLineEdit>(CAddRemDev::kPasswordEdit)->setText(password);
    }
    // A real mouse click at the control's centre, so the dialog's own button handling runs. A
    // disabled button ignores it, which is why the worker tests send commands as window messages
    // instead.
    void Press(int id) {
        QWidget* button = dialog->FindControl(id);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Keeps the event loop running until the join worker has stopped, for at most 20 seconds. It
    // returns false on timeout, so callers wrap it in QVERIFY.
    bool WaitForResult() {
        return QTest::qWaitFor([this]() { return !dialog->IsJoinRunning(); }, 20000);
    }

    // The stub Network page the dialog is given as its page; the tests read its refreshes count
    // from it. Because page is declared before dialog, the dialog is destroyed first and never
    // outlives its page.
    test::NetworkPageStub page;
    std::unique_ptr<CAddRemDev> dialog;
};

QString Repeat(const char* piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += QString::fromUtf8(piece);
    return text;
}

}  // namespace

class AddRemDevTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::LoadTestBundle()); }
    // Runs after every test function. The hook in modalRunEndsOnlyAfterTheResult captures that
    // test's locals by reference, so it must not stay installed once they are gone.
    void cleanup() { DialogWindow::SetModalHook(nullptr); }

    // Rows for the static form check. A password passes with exactly 19 characters: A to Z in
    // either case, in four groups of four, with hyphens between the groups. A digit, a moved
    // hyphen, 18 or 20 characters, a letter outside A-Z or a space instead of a hyphen is refused.
    void devicePasswordForm_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper case") << "ABCD-EFGH-IJKL-MNOP" << true;
        QTest::newRow("lower case") << "abcd-efgh-ijkl-mnop" << true;
        QTest::newRow("mixed case") << "AbCd-eFgH-iJkL-mNoP" << true;
        QTest::newRow("digit in a group") << "ABCD-EF3H-IJKL-MNOP" << false;
        QTest::newRow("digit in the last place") << "ABCD-EFGH-IJKL-MNO1" << false;
        QTest::newRow("hyphen moved") << "ABC-DEFGH-IJKL-MNOP" << false;
        QTest::newRow("18 characters") << "ABCD-EFGH-IJKL-MNO" << false;
        QTest::newRow("20 characters") << "ABCD-EFGH-IJKL-MNOPQ" << false;
        QTest::newRow("letter outside A-Z") << QString::fromUtf8("ÄBCD-EFGH-IJKL-MNOP") << false;
        QTest::newRow("space for a hyphen") << "ABCD EFGH-IJKL-MNOP" << false;
    }
    void devicePasswordForm() {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QCOMPARE(CAddRemDev::IsDevicePasswordForm(password), accepted);
    }

    // message is the resource id of the one error box expected, compared by text through
    // LoadUiString. localDevice says whether a simulated local device exists. From the rows: 3010
    // goes with a name over 23 ANSI bytes or one the code page cannot encode, 153 with a name
    // another listed row has, and 3009 with a password of the wrong form.
    void inputChecks_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("localDevice");
        QTest::addColumn<int>("message");  // 0: none, the dialog goes on
        const QString ok = kPassword;
        QTest::newRow("23 ANSI bytes") << int(kRemote) << Repeat("a", 23) << "" << true << 0;
        QTest::newRow("24 ANSI bytes") << int(kRemote) << Repeat("a", 24) << "" << true << 3010;
        // The euro sign is one byte in the ANSI code page, three in UTF-8.
        QTest::newRow("23 characters with euro signs")
            << int(kRemote) << Repeat("\u20ac", 23) << "" << true << 0;
        QTest::newRow("not in the ANSI code page")
            << int(kRemote) << QString::fromUtf8("设备") << "" << true << 3010;
        // The dialog opens on the Office row, and Kitchen is the name of the other listed row, so
        // this rename clashes.
        QTest::newRow("name of another listed device") << int(kRemote) << "Kitchen"
                                                       << "" << true << 153;
        QTest::newRow("new device named like a listed one")
            << int(kNew) << "Office" << ok << true << 153;
        // The dialog is on the Office row itself, so keeping its own name is no clash.
        QTest::newRow("own name kept") << int(kRemote) << "Office"
                                       << "" << true << 0;
        QTest::newRow("no password, new device") << int(kNew) << "Den"
                                                 << "" << true << 3009;
        // An empty password means a plain rename only for a listed device; the same empty password
        // on a new device is refused with 3009.
        QTest::newRow("no password, listed device: rename") << int(kRemote) << "Den"
                                                            << "" << true << 0;
        // Once a password is typed in kRemote mode it is checked as well, and 18 characters fail
        // the form.
        QTest::newRow("18 characters") << int(kRemote) << "Den"
                                       << "ABCD-EFGH-IJKL-MNO" << true << 3009;
        QTest::newRow("19, right form") << int(kRemote) << "Den" << ok << true << 0;
        QTest::newRow("19, lower case") << int(kNew) << "Den"
                                        << "abcd-efgh-ijkl-mnop" << true << 0;
        QTest::newRow("19, digit") << int(kNew) << "Den"
                                   << "ABCD-EFGH-1JKL-MNOP" << true << 3009;
        // The edit takes 19 characters; the twentieth never arrives.
        QTest::newRow("20 typed, 19 kept") << int(kNew) << "Den"
                                           << "ABCD-EFGH-IJKL-MNOPQ" << true << 0;
        QTest::newRow("20 typed, 19 kept, wrong form") << int(kNew) << "Den"
                                                       << "ABCD-EFGH-IJKL-MN-PQ" << true << 3009;
        // Without a local device even a rename is refused with the no-local-device text.
        QTest::newRow("no local device, rename") << int(kRemote) << "Den"
                                                 << "" << false << int(res::kTextNoLocalDevice);
        QTest::newRow("no local device, new device")
            << int(kNew) << "Den" << ok << false << int(res::kTextNoLocalDevice);
    }
    void inputChecks() {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, localDevice);
        QFETCH(int, message);

        test::SimulatedDevices devices(localDevice);
        test::MessageBoxRecorder boxes;
        // Two listed rows, Office and Kitchen. office is the row the dialog opens on in kRemote
        // mode; kNew mode ignores it.
        const int office = test::SimulatedDevices::List(test::StationMac(1), "Office");
        test::SimulatedDevices::List(test::StationMac(2), "Kitchen");
        if (localDevice)
            devices.AddStation(test::StationMac(1), kPassword);

        Opened opened(Mode(mode), office);
        opened.Type(name, password);
        opened.Press(CAddRemDev::kOkButton);

        if (message != 0) {
            QCOMPARE(boxes.asked.size(), size_t(1));
            QCOMPARE(boxes.asked[0].text, LoadUiString(message));
            QCOMPARE(boxes.asked[0].style, kMsgIconError);
            // Nothing happened: the input form stays, the flag stays set.
            QCOMPARE(opened.dialog->State(), int(CAddRemDev::kInput));
            QVERIFY(opened.dialog->isVisible());
            QCOMPARE(DeviceDialogOpen(), 1);
            QCOMPARE(RememberedCount(), 0);
            QCOMPARE(opened.page.refreshes, 0);
            return;
        }
        QVERIFY(boxes.asked.empty());
        if (mode == kRemote && password.isEmpty()) {
            // A rename: remembered, list refreshed, dialog ended.
            QVERIFY(!opened.dialog->isVisible());
            QCOMPARE(opened.page.refreshes, 1);
            QVERIFY(opened.page.flagClearAtRefresh);
            QCOMPARE(RememberedCount(), 1);
            QCOMPARE(QString::fromStdU16String(rememberedDevices()[0].Name), name);
            // The list record keeps the name as ANSI bytes in a fixed buffer. Decoded as language
            // 1033, it must give back the typed name, euro signs included.
            const auto& field = TheDeviceModel().deviceList.records[office].name;
            QCOMPARE(FromAnsiBuffer(std::string_view(field.data(), field.size()), 1033),
                     std::optional<std::u16string>(name.toStdU16String()));
            return;
        }
        // Every other accepted row starts the join worker. Waiting lets the worker end while the
        // simulated devices and the recorder still exist.
        QCOMPARE(opened.dialog->State(), int(CAddRemDev::kWorking));
        QVERIFY(opened.WaitForResult());
    }

    // A listed device whose MAC is all zero is renamed in the list but not
    // remembered: no entry is added on each confirmation, and the table is
    // not reported full.
    void listedDeviceWithoutMacIsRenamedButNotRemembered() {
        test::SimulatedDevices devices(true);
        test::MessageBoxRecorder boxes;
        const int ghost = test::SimulatedDevices::List(MacAddress{}, "Ghost");
        // Renames the same row twice, with a fresh dialog each time. Each confirmation writes the
        // new name to the list, yet RememberedCount is still 0 after both.
        for (const char* name : {"Den", "Hall"}) {
            Opened opened(kRemote, ghost);
            opened.Type(name, "");
            opened.Press(CAddRemDev::kOkButton);
            QVERIFY(!opened.dialog->isVisible());
            const auto& field = TheDeviceModel().deviceList.records[ghost].name;
            QCOMPARE(FromAnsiBuffer(std::string_view(field.data(), field.size()), 1033),
                     std::optional<std::u16string>(QString(name).toStdU16String()));
        }
        QVERIFY(boxes.asked.empty());
        QCOMPARE(RememberedCount(), 0);
    }

    void pairingEndToEnd_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("localRefuses");
        QTest::addColumn<bool>("joins");
        // A listed device is handed the key through the local device, whose
        // confirmation is all the program learns.
        QTest::newRow("listed device joins") << int(kRemote) << kPassword << false << true;
        QTest::newRow("listed device, local device refuses")
            << int(kRemote) << kPassword << true << false;
        QTest::newRow("new device, right password") << int(kNew) << kPassword << false << true;
        QTest::newRow("new device, wrong password")
            << int(kNew) << kWrongPassword << false << false;
    }
    void pairingEndToEnd() {
        QFETCH(int, mode);
        QFETCH(QString, password);
        QFETCH(bool, localRefuses);
        QFETCH(bool, joins);

        test::SimulatedDevices devices;
        // A WrongStatus fault with this status value on the simulated network makes the local
        // device's answer come back refused.
        if (localRefuses) {
            devices.Net().faults.Add(
                plcsim::Fault{plcsim::FaultKind::WrongStatus, uint16_t(0xA050), {}, 0});
        }
        test::MessageBoxRecorder boxes;
        plcsim::SimDevice& station = devices.AddStation(test::StationMac(1), kPassword);
        const int row = test::SimulatedDevices::List(test::StationMac(1), "Device1");
        // An earlier entry, so the device's own entry is not the first.
        RememberListedDevice(test::StationMac(9), u"Attic", u"");

        Opened opened(Mode(mode), row);
        opened.Type(QStringLiteral("Kitchen"), password);
        opened.Press(CAddRemDev::kOkButton);
        // Right after OK the dialog is in kWorking, with both OK and Cancel disabled while the
        // worker runs.
        QCOMPARE(opened.dialog->State(), int(CAddRemDev::kWorking));
        QVERIFY(!opened.dialog->FindControl(CAddRemDev::kOkButton)->isEnabled());
        QVERIFY(!opened.dialog->FindControl(CAddRemDev::kCancelButton)->isEnabled());
        QVERIFY(opened.WaitForResult());

        QVERIFY(boxes.asked.empty());
        QCOMPARE(opened.dialog->State(), int(joins ? CAddRemDev::kSucceeded : CAddRemDev::kFailed));
        // The station's key is checked only when the local device did not refuse. It holds the
        // home network's derived key exactly when the join succeeded, so a wrong password leaves
        // the station off that network.
        if (!localRefuses)
            QCOMPARE(station.NetworkKey() == DeriveNetworkKey(test::kHomeNetwork), joins);
        // Exactly one page refresh, whatever the outcome.
        QCOMPARE(opened.page.refreshes, 1);
        QVERIFY(opened.page.flagClearAtRefresh);

        // What is remembered: a listed device always (OK by the outcome), a
        // new one only when it joined.
        const bool remembered = mode == kRemote || joins;
        // Attic is always entry 0, so the count is 2 when the device's own entry was added and 1
        // otherwise.
        QCOMPARE(RememberedCount(), remembered ? 2 : 1);
        if (remembered) {
            const RememberedDevice& entry = rememberedDevices()[1];
            // The entry holds the MAC as plain text without separators, the typed name, and the
            // typed password even when pairing failed; OK follows the outcome.
            QCOMPARE(entry.MAC, std::string("020000001001"));
            QVERIFY(entry.Name == u"Kitchen");
            QCOMPARE(QString::fromStdU16String(entry.PSW), password);
            QCOMPARE(entry.OK, joins ? 1 : 0);
        }
        if (mode == kRemote) {
            // The listed row is updated in both outcomes: passwordOk follows the result and the
            // name becomes the typed one.
            const DeviceRecord& record = TheDeviceModel().deviceList.records[row];
            QCOMPARE(record.passwordOk, uint8_t(joins ? 1 : 0));
            QCOMPARE(std::string(FieldText(record.name)), std::string("Kitchen"));
        }

        // The outcome form: compact, only the close button, which ends it.
        QVERIFY(opened.dialog->IsCompact());
        QCOMPARE(opened.dialog->size(),
                 QSize(CAddRemDev::kCompactWidth, CAddRemDev::kCompactHeight));
        QVERIFY(!opened.dialog->FindControl(CAddRemDev::kOkButton)->isVisible());
        QVERIFY(!opened.dialog->FindControl(CAddRemDev::kNameEdit)->isVisible());
        QWidget* status = opened.dialog->FindControl(CAddRemDev::kStatusText);
        QVERIFY(QRect(QPoint(0, 0), opened.dialog->size()).contains(status->geometry()));
        opened.Press(CAddRemDev::kCloseButton);
        QVERIFY(!opened.dialog->isVisible());
        QCOMPARE(DeviceDialogOpen(), 0);
    }

    void staysOpenWhileTheWorkerRuns() {
        test::SimulatedDevices devices;
        test::MessageBoxRecorder boxes;
        devices.AddStation(test::StationMac(1), kPassword);
        const int row = test::SimulatedDevices::List(test::StationMac(1), "Device1");
        // Must exist before OK is pressed, so that the worker's report is held back once its work
        // is done.
        test::HeldReports held;

        Opened opened(kRemote, row);
        opened.Type(QStringLiteral("Kitchen"), kPassword);
        opened.Press(CAddRemDev::kOkButton);
        // The worker has done its work and waits to report.
        QVERIFY(held.WaitForReport());

        CAddRemDev& dialog = *opened.dialog;
        // Four ways to end the dialog are tried while the report is held: Escape, close(), and the
        // Cancel and Close commands. The commands are sent as window messages, which reach the
        // dialog although its buttons are disabled. Each attempt is refused.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        SendWindowMessage(&dialog, kWmCommand, CAddRemDev::kCancelButton);
        SendWindowMessage(&dialog, kWmCommand, CAddRemDev::kCloseButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.IsJoinRunning());
        QCOMPARE(DeviceDialogOpen(), 1);

        // Releasing the report lets the worker finish; only then does Escape end the dialog and
        // lower the flag.
        held.Release();
        QVERIFY(opened.WaitForResult());
        QCOMPARE(dialog.State(), int(CAddRemDev::kSucceeded));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(DeviceDialogOpen(), 0);
    }

    // RunModal calls the hook from inside its modal run, so the whole exchange happens in the
    // hook. RunModal returns only after the second Escape ends the dialog, and stateWhenEnded
    // stays -1 if the hook never runs.
    void modalRunEndsOnlyAfterTheResult() {
        test::SimulatedDevices devices;
        test::MessageBoxRecorder boxes;
        devices.AddStation(test::StationMac(1), kPassword);
        TheDeviceModel().setKeyByPassword = 1;
        DeviceDialogOpen() = 1;
        test::NetworkPageStub page;
        int stateWhenEnded = -1;
        DialogWindow::SetModalHook([&](DialogWindow& window) {
            auto& dialog = static_cast<CAddRemDev&>(window);
            dialog.Control<QLineEdit>(CAddRemDev::kNameEdit)->setText(QStringLiteral("Den"));
            dialog.Control<QLineEdit>(CAddRemDev::kPasswordEdit)->setText(kPassword);
            SendWindowMessage(&dialog, kWmCommand, CAddRemDev::kOkButton);
            // Asked to close at once: refused until the result is in.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&]() { return !dialog.IsJoinRunning(); }, 20000));
            stateWhenEnded = dialog.State();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        CAddRemDev dialog(&page, nullptr, -1);
        dialog.RunModal();
        QCOMPARE(stateWhenEnded, int(CAddRemDev::kSucceeded));
        // There is no earlier entry here, so the new device's entry is index 0, with OK set to 1
        // after success.
        QCOMPARE(RememberedCount(), 1);
        QCOMPARE(rememberedDevices()[0].OK, 1);
        QCOMPARE(DeviceDialogOpen(), 0);
    }
};

}  // namespace ambrel

// QTEST_MAIN supplies main(), creating the application object and running the private slots. The
// .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ambrel::AddRemDevTest)
#include "AddRemDevTest.moc"
