// The Advanced page: the network name rules, the default-name check box,
// the scope radios deciding which devices take a new network name (end to
// end through the reset dialog and the simulated devices; every marked
// device unless the user chooses this adapter only), and the dialogs
// its buttons open.

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "Advanced.h"
#include "OrvikStatic.h"
#include "PagesTestSupport.h"
#include "ReSetLocalDev.h"
#include "UpGrade.h"

namespace ambrel {
namespace {

using Mode = CreSetLocalDev::Mode;

// The station's password, also written into the listed row. With passwordOk set to 1, that row
// counts as a marked device.
constexpr const char* kPassword = "ABCD-EFGH-IJKL-MNOP";

// The page inside a stand-in main window.
struct PageHost {
    // The page is a child of window, which owns and deletes it. Initialise runs before the window
    // is shown.
    PageHost() {
        page = new CAdvanced(&window);
        page->Initialise();
        window.show();
    }
    void Press(int id) {
        QWidget* control = page->FindControl(id);
        // Radios and the check box are clicked on their indicator.
        const bool indicator = qobject_cast<QRadioButton*>(control) != nullptr ||
                               qobject_cast<QCheckBox*>(control) != nullptr;
        // A radio or the check box is clicked 6 pixels from its left edge and half its height
        // down, where the indicator sits; any other control is clicked at its centre.
        const QPoint at = indicator ? QPoint(6, control->height() / 2) : control->rect().center();
        QTest::mouseClick(control, Qt::LeftButton, {}, at);
    }
    QLineEdit* Edit() const { return page->Control<QLineEdit>(CAdvanced::kNameEdit); }

    // window is destroyed when the host is, taking the child page with it; page is only a pointer
    // to that child.
    QWidget window;
    CAdvanced* page = nullptr;
};

// What a dialog opened by the page was, and what it showed.
struct Opened {
    QString className;
    // -1 and empty mean the hook never filled the field, and mode stays -1 for a dialog that has
    // no mode.
    int mode = -1;
    QString confirmation;
    int state = -1;
};

}  // namespace

class AdvancedPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::LoadTestBundle()); }
    // The page writes PendingNetworkName before opening the reset dialog. It is cleared here so
    // one test's name cannot leak into the next.
    void cleanup() {
        DialogWindow::SetModalHook(nullptr);
        PendingNetworkName().clear();
    }

    // Valid names are 4 to 23 bytes once encoded for the language. Under 2052, 11 two-byte
    // characters make 22 bytes and pass, 12 make 24 and fail, and 2 make 4 and pass. A character
    // the code page lacks, or an empty name, fails.
    void networkNameLength_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("valid");
        QTest::newRow("3 bytes") << QString(3, u'a') << 1033 << false;
        QTest::newRow("4 bytes") << QString(4, u'a') << 1033 << true;
        QTest::newRow("23 bytes") << QString(23, u'a') << 1033 << true;
        QTest::newRow("24 bytes") << QString(24, u'a') << 1033 << false;
        // Two bytes each in the Chinese code page.
        QTest::newRow("11 Chinese characters") << QString(11, QChar(0x7F51)) << 2052 << true;
        QTest::newRow("12 Chinese characters") << QString(12, QChar(0x7F51)) << 2052 << false;
        QTest::newRow("2 Chinese characters, 4 bytes") << QString(2, QChar(0x7F51)) << 2052 << true;
        QTest::newRow("not in the code page") << QString(5, QChar(0x7F51)) << 1033 << false;
        QTest::newRow("empty") << QString() << 1033 << false;
    }
    void networkNameLength() {
        QFETCH(QString, name);
        QFETCH(int, language);
        QFETCH(bool, valid);
        QCOMPARE(CAdvanced::IsValidNetworkName(name, language), valid);
    }

    // The hook would record any dialog and cancel it at once. A 24-byte name must stop at error
    // box 4100, before any dialog opens, and leave no pending name.
    void refusedNameOpensNothing() {
        test::SimulatedDevices devices;
        test::MessageBoxRecorder boxes;
        bool opened = false;
        DialogWindow::SetModalHook([&](DialogWindow& dialog) {
            opened = true;
            dialog.EndDialog(kIdCancel);
        });
        PageHost host;
        host.Edit()->setText(QString(24, u'a'));
        host.Press(CAdvanced::kSetNameButton);
        QVERIFY(!opened);
        QCOMPARE(boxes.asked.size(), size_t(1));
        QCOMPARE(boxes.asked[0].text, LoadUiString(4100));
        QCOMPARE(boxes.asked[0].style, kMsgIconError);
        QVERIFY(PendingNetworkName().isEmpty());
    }

    // Ticking puts the default name in the edit and disables it. Unticking empties the edit
    // instead of bringing back the typed text.
    void defaultNameCheckBox() {
        test::SimulatedDevices devices;
        PageHost host;
        auto* check = host.page->Control<QCheckBox>(CAdvanced::kDefaultName);
        host.Edit()->setText(QStringLiteral("Typed"));
        host.Press(CAdvanced::kDefaultName);
        QVERIFY(check->isChecked());
        QCOMPARE(host.Edit()->text(), QStringLiteral("HomePlugAV"));
        QVERIFY(!host.Edit()->isEnabled());
        host.Press(CAdvanced::kDefaultName);
        QVERIFY(!check->isChecked());
        QVERIFY(host.Edit()->text().isEmpty());
        QVERIFY(host.Edit()->isEnabled());
    }

    // confirmation is the id of the text the reset dialog's message line must show: 4101 with the
    // all-devices scope, 4106 with this adapter only.
    void radiosChooseWhereTheNameGoes_data() {
        QTest::addColumn<int>("radio");  // 0: left at its start value
        QTest::addColumn<bool>("remoteTakesIt");
        QTest::addColumn<int>("confirmation");
        QTest::newRow("start: this adapter and added devices") << 0 << true << 4101;
        QTest::newRow("this adapter only") << int(CAdvanced::kScopeLocal) << false << 4106;
        QTest::newRow("back to this adapter and added devices")
            << int(CAdvanced::kScopeAll) << true << 4101;
    }
    void radiosChooseWhereTheNameGoes() {
        QFETCH(int, radio);
        QFETCH(bool, remoteTakesIt);
        QFETCH(int, confirmation);

        test::SimulatedDevices devices;
        test::MessageBoxRecorder boxes;
        // The station starts on the home network with kPassword. Listing it with that password and
        // passwordOk 1 makes it a device the all-devices scope takes along.
        plcsim::SimDevice& station = devices.Net().AddStation(
            test::SimDeviceConfig(test::StationMac(1), std::string(test::kHomeNetwork), kPassword));
        const int row = test::SimulatedDevices::List(test::StationMac(1), "Den");
        SetFieldText(TheDeviceModel().deviceList.records[row].password, kPassword);
        TheDeviceModel().deviceList.records[row].passwordOk = 1;

        Opened opened;
        // Runs the reset dialog for real: reads its mode and message line, presses Start, waits up
        // to 30 seconds for the worker, records the state and closes.
        DialogWindow::SetModalHook([&](DialogWindow& window) {
            auto& dialog = dynamic_cast<CreSetLocalDev&>(window);
            opened.mode = int(dialog.GetMode());
            opened.confirmation =
                dialog.Control<COrvikStatic>(CreSetLocalDev::kMessageLine)->text();
            SendWindowMessage(&dialog, kWmCommand, CreSetLocalDev::kStartButton);
            QVERIFY(QTest::qWaitFor([&]() { return !dialog.IsWorkerRunning(); }, 30000));
            opened.state = dialog.State();
            SendWindowMessage(&dialog, kWmCommand, CreSetLocalDev::kCloseButton);
        });

        PageHost host;
        // For the kScopeAll row the local radio is pressed first, so the final press really
        // switches back rather than clicking a radio that is already checked.
        if (radio == CAdvanced::kScopeAll)
            host.Press(CAdvanced::kScopeLocal);
        if (radio != 0)
            host.Press(radio);
        const auto* local = host.page->Control<QRadioButton>(CAdvanced::kScopeLocal);
        const auto* all = host.page->Control<QRadioButton>(CAdvanced::kScopeAll);
        // Exactly one of the two radios is checked.
        QCOMPARE(local->isChecked(), !remoteTakesIt);
        QCOMPARE(all->isChecked(), remoteTakesIt);

        host.Edit()->setText(QStringLiteral("GardenNet"));
        host.Press(CAdvanced::kSetNameButton);

        QVERIFY(boxes.asked.empty());
        QCOMPARE(opened.mode, int(remoteTakesIt ? Mode::kSetNetworkAll : Mode::kSetNetworkLocal));
        QCOMPARE(opened.confirmation, LoadUiString(confirmation));
        QCOMPARE(opened.state, int(CreSetLocalDev::kSucceeded));
        const Key16 garden = DeriveNetworkKey("GardenNet");
        // The local device takes the new key in every row, the station only under the all-devices
        // scope. The name is also saved in the settings, and setKeyLocal ends at 0.
        QVERIFY(devices.Net().Local().NetworkKey() == garden);
        QCOMPARE(station.NetworkKey() == garden, remoteTakesIt);
        QCOMPARE(TheAppSettings().NetWorkName, std::u16string(u"GardenNet"));
        QCOMPARE(TheDeviceModel().setKeyLocal, 0u);
    }

    // The radio checked at start is the one that takes every marked device
    // along, and its label says so in both languages.
    void radioCheckedAtStartSaysItTakesTheAddedDevices_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("allLabel");
        QTest::addColumn<QString>("localLabel");
        QTest::newRow("1033") << 1033 << QStringLiteral("This adapter and added devices")
                              << QStringLiteral("This adapter only");
        QTest::newRow("2052") << 2052 << QStringLiteral("本机适配器和已添加的设备")
                              << QStringLiteral("仅本机适配器");
    }
    void radioCheckedAtStartSaysItTakesTheAddedDevices() {
        QFETCH(int, language);
        QFETCH(QString, allLabel);
        QFETCH(QString, localLabel);
        // Loads the bundle for the row's language before building the page, and reloads the
        // default one at the end, since cleanup in this file does not.
        QVERIFY(test::LoadTestBundle(language));
        PageHost host;
        const auto* all = host.page->Control<QRadioButton>(CAdvanced::kScopeAll);
        const auto* local = host.page->Control<QRadioButton>(CAdvanced::kScopeLocal);
        QVERIFY(all->isChecked());
        QVERIFY(!local->isChecked());
        QCOMPARE(all->text(), allLabel);
        QCOMPARE(local->text(), localLabel);
        // NameScope agrees with the radio checked at start.
        QCOMPARE(host.page->NameScope(), Mode::kSetNetworkAll);
        QVERIFY(test::LoadTestBundle());
    }

    void buttonsOpenTheirDialogs_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<int>("mode");
        QTest::newRow("reset local") << int(CAdvanced::kResetLocalButton)
                                     << "ambrel::CreSetLocalDev" << int(Mode::kResetLocal);
        QTest::newRow("reset all")
            << int(CAdvanced::kResetAllButton) << "ambrel::CreSetLocalDev" << int(Mode::kResetAll);
        // The upgrade dialog has no mode, so -1 is expected.
        QTest::newRow("upgrade") << int(CAdvanced::kUpgradeButton) << "ambrel::CUpGrade" << -1;
    }
    void buttonsOpenTheirDialogs() {
        QFETCH(int, button);
        QFETCH(QString, dialogClass);
        QFETCH(int, mode);
        test::SimulatedDevices devices;
        Opened opened;
        DialogWindow::SetModalHook([&](DialogWindow& dialog) {
            // The class name comes from Qt's meta-object and includes the namespace. The
            // dynamic_cast gives null for CUpGrade, so mode stays -1.
            opened.className = QString::fromLatin1(dialog.metaObject()->className());
            if (auto* reset = dynamic_cast<CreSetLocalDev*>(&dialog))
                opened.mode = int(reset->GetMode());
            // Cancelled before Start: nothing reaches a device.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        PageHost host;
        host.Press(button);
        QCOMPARE(opened.className, dialogClass);
        QCOMPARE(opened.mode, mode);
        // factoryResets counts the resets the simulated local device received, and it stays 0 in
        // every row.
        QCOMPARE(devices.Net().Local().counters.factoryResets, 0u);
    }
};

}  // namespace ambrel

// QTEST_MAIN supplies main() and runs the private slots. The .moc include serves the Q_OBJECT
// class declared in this file.
QTEST_MAIN(ambrel::AdvancedPageTest)
#include "AdvancedPageTest.moc"
