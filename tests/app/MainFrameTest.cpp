// The main window against a simulated powerline network: start-up with and
// without a local device, the QoS tab rule, page switching, the refresh
// pacing, the close button and the tray menu with their saves, swallowed
// keys, dragging, destruction, and worker reports from other threads.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include "About.h"
#include "CaptureBackend.h"
#include "EndSignals.h"
#include "MainFrame.h"
#include "Network.h"
#include "OrvikButton.h"
#include "OrvikStatic.h"
#include "PlcMsgBox.h"
#include "PlcTray.h"
#include "ReSetLocalDev.h"
#include "RemDev.h"
#include "ResourceIds.h"
#include "TrayWatch.h"
#include "WindowReportSink.h"
#include "WindowTestSupport.h"
#include "WorkerRoutines.h"

namespace ambrel {

// The handle of a window that existed and was destroyed again.
[[gnu::noinline]] static void* HandleOfAWindowThatIsGone() {
    // The recorder is destroyed when this function returns, so the pointer names a window that no
    // longer exists. The test only hands it to Report and never dereferences it.
    auto window = std::make_unique<test::MessageRecorder>();
    return window.get();
}

namespace {

// Whether the desktop has a notification area (the offscreen platform has
// none; the tests say).
bool trayAvailable = true;

// Counts the shown rows out of the page's fixed kRows; the start-up without a device expects zero.
int VisibleRows(const CNetwork& page) {
    int visible = 0;
    for (int r = 0; r < CNetwork::kRows; ++r)
        visible += page.Row(r)->isVisible() ? 1 : 0;
    return visible;
}

// Names of the shown rows, top to bottom, so a test compares the listed stations in order.
QStringList RowNames(const CNetwork& page) {
    QStringList names;
    for (int r = 0; r < CNetwork::kRows; ++r) {
        if (page.Row(r)->isVisible())
            names << page.Row(r)->Text(CRemDev::kNameText)->text();
    }
    return names;
}

// Where the layout table places a control id, read with an empty second argument. Tests compare
// geometry against this table rather than against literal numbers.
QRect LayoutPlace(int id) {
    return ReadLayoutRect(id, {}).ToQRect();
}

// A left click at the centre of the button's own rectangle.
void Click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

}  // namespace

// Qt Test fixture in which each test slot gets a fresh simulated world from init(). cleanup()
// removes the hooks first, then destroys the frame before the world it was built on, so the
// frame's adapter handles are closed while the world's backend still counts them.
class MainFrameTest : public QObject {
    Q_OBJECT
private:
    // The simulated side of each test: the attached network and capture backend, the message boxes
    // asked with the answer they give, and the config file.
    std::unique_ptr<test::WindowWorld> world_;
    std::unique_ptr<CMainFrame> frame_;

    // Builds and initialises the window without entering its modal run. Tests that need the run as
    // the program does it construct the frame and call RunModal themselves.
    CMainFrame& Start() {
        frame_ = std::make_unique<CMainFrame>();
        frame_->Initialise();
        return *frame_;
    }

private slots:
    // The tray is reported present unless a test clears trayAvailable. The check reads the flag
    // each time it is called, so a test can make the tray appear or vanish in the middle of a run.
    void init() {
        world_ = std::make_unique<test::WindowWorld>();
        trayAvailable = true;
        TrayWatch::SetAvailabilityCheck([] { return trayAvailable; });
    }
    // Modal runs are allowed again because the signal test ends the program and leaves new runs
    // refused; without this, later slots could not run dialogs.
    void cleanup() {
        DialogWindow::SetModalHook(nullptr);
        DialogWindow::AllowModalRuns();
        TrayWatch::SetAvailabilityCheck(nullptr);
        frame_.reset();
        world_.reset();
    }

    // With three stations and a saved network name, start-up asks nothing and shows the Network
    // page with three rows.
    void startupWithADeviceListsItsStations() {
        world_->AttachNetwork(3);
        // Set before Start, so the name reaches the local device's model field checked below.
        TheAppSettings().NetWorkName = u"office";
        CMainFrame& frame = Start();

        QVERIFY(world_->asked.empty());
        QVERIFY(frame.isVisible());
        QCOMPARE(frame.windowTitle(), LoadUiString(res::kTextWindowTitle));
        QCOMPARE(frame.size(), QSize(640, 492));
        QCOMPARE(FieldText(TheDeviceModel().localDevice.networkName), std::string_view("office"));
        // Only the Network page is shown; each of the other three pages is both hidden and
        // disabled.
        QCOMPARE(frame.CurrentPage(), CMainFrame::kNetworkPage);
        for (int page :
             {CMainFrame::kStatusPage, CMainFrame::kAdvancedPage, CMainFrame::kQosPage}) {
            QVERIFY(!frame.Page(page)->isVisible());
            QVERIFY(!frame.Page(page)->isEnabled());
        }
        CNetwork& network = *frame.NetworkPage();
        QVERIFY(network.isVisible() && network.isEnabled());
        // The page starts 92 pixels down, the 48 + 44 that the paint test also uses as the body's
        // offset.
        QCOMPARE(network.geometry(), QRect(10, 92, 620, 388));
        QCOMPARE(RowNames(network), QStringList({"Device1", "Device2", "Device3"}));
        QVERIFY(frame.Button(CMainFrame::kNetworkTab)->checked);
        QVERIFY(frame.Button(CMainFrame::kStatusTab)->isEnabled());
        // The tray tooltip is the window title.
        QCOMPARE(frame.Tray().IconData().tip, frame.windowTitle());
        QCOMPARE(frame.Tray().IconData().id, CPlcTray::kAmbrelIconId);
        QVERIFY(frame.IsTimerRunning(CMainFrame::kRefreshTimer));
        // Both action buttons on the page start enabled and show their normal picture.
        for (int id : {CNetwork::kRefreshButton, CNetwork::kAddButton}) {
            COrvikButton* button = network.Control<COrvikButton>(id);
            QVERIFY(button->isEnabled());
            QCOMPARE(button->CurrentPicture(), button->normalImage);
        }
    }

    // Without a local device, exactly one box appears, with an OK button and an error icon. The
    // window still opens, with no rows.
    void startupWithoutADeviceSaysSoOnceAndStillOpens() {
        CMainFrame& frame = Start();
        QCOMPARE(world_->AskedTexts(), QStringList({LoadUiString(res::kTextNoLocalDevice)}));
        QCOMPARE(world_->asked.front().style, kMsgOk | kMsgIconError);
        QVERIFY(frame.isVisible());
        QCOMPARE(VisibleRows(*frame.NetworkPage()), 0);

        // Later refreshes report it again.
        SendWindowMessage(frame.NetworkPage(), WM_REFRESH_DEVICES);
        // A refresh message adds a second box, so the report is not limited to the first time.
        QCOMPARE(world_->asked.size(), size_t{2});
    }

    void startupWithoutRawFramesSaysWhyInsteadOfNoDevice() {
        // The capture check is replaced by one reporting a NotAllowed problem with a reason, a
        // code and the helper's path. Start-up must explain this instead of reporting that no
        // device was found.
        SetCaptureAccessCheck([] {
            return std::optional<CaptureAccessProblem>(
                CaptureAccessProblem{CaptureAccessProblem::Kind::NotAllowed, "not in the group", 77,
                                     "/usr/lib/ambrel/ambrel-frames"});
        });
        CMainFrame& frame = Start();
        // Restored right after Start, so only the start-up sees the problem.
        SetCaptureAccessCheck(nullptr);
        // Exactly one box: the access explanation takes the place of the no-device message rather
        // than following it.
        QCOMPARE(world_->asked.size(), size_t{1});
        const QString text = world_->AskedTexts().front();
        QVERIFY2(text.contains(QStringLiteral("/usr/lib/ambrel/ambrel-frames, which only members "
                                              "of the group powerline may run")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("sudo usermod -aG powerline $USER")));
        QVERIFY(frame.isVisible());
        QCOMPARE(VisibleRows(*frame.NetworkPage()), 0);
    }

    // Local device ids 0x05 and 0x21 hide the QoS tab; 0x02 and 0x20 offer it.
    void qosTabFollowsTheLocalDevice_data() {
        QTest::addColumn<int>("deviceId");
        QTest::addColumn<bool>("qosOffered");
        QTest::newRow("id 5: no QoS") << 0x05 << false;
        QTest::newRow("id 0x21: no QoS") << 0x21 << false;
        QTest::newRow("id 2") << 0x02 << true;
        QTest::newRow("id 0x20") << 0x20 << true;
    }
    void qosTabFollowsTheLocalDevice() {
        QFETCH(int, deviceId);
        QFETCH(bool, qosOffered);
        // The second argument sets the local device's id.
        world_->AttachNetwork(1, static_cast<uint8_t>(deviceId));
        CMainFrame& frame = Start();
        frame.grab();  // a paint re-applies the rule

        COrvikButton* qos = frame.Button(CMainFrame::kQosTab);
        COrvikButton* advanced = frame.Button(CMainFrame::kAdvancedTab);
        QCOMPARE(!qos->isHidden(), qosOffered);
        // With QoS offered, Advanced sits at layout place 139 and QoS at 140. Without QoS,
        // Advanced moves into place 140.
        QCOMPARE(advanced->geometry(), LayoutPlace(qosOffered ? 139 : 140));
        if (qosOffered)
            QCOMPARE(qos->geometry(), LayoutPlace(140));

        // Another device answers later: the next paint follows it.
        TheDeviceModel().localDevice.deviceId = qosOffered ? 0x21 : 0x02;
        // update() followed by grab() forces a paint, which re-applies the rule.
        frame.update();
        frame.grab();
        QCOMPARE(qos->isHidden(), qosOffered);
        QCOMPARE(advanced->geometry(), LayoutPlace(qosOffered ? 140 : 139));
    }

    // The tab of the page on show does nothing; another tab switches and
    // activates, and coming back refreshes at once.
    void tabsSwitchPagesAndActivateThem() {
        plcsim::Network& network = world_->AttachNetwork(2);
        CMainFrame& frame = Start();
        CNetwork& page = *frame.NetworkPage();
        // The third station is added after start, so the listed count shows whether a refresh has
        // run since.
        test::WindowWorld::AddStation(network, 3);

        Click(frame.Button(CMainFrame::kNetworkTab));
        QCOMPARE(page.ListedCount(), 2);  // no activation, no refresh
        QVERIFY(frame.Button(CMainFrame::kNetworkTab)->checked);

        Click(frame.Button(CMainFrame::kStatusTab));
        QCOMPARE(frame.CurrentPage(), CMainFrame::kStatusPage);
        QVERIFY(frame.Page(CMainFrame::kStatusPage)->isVisible());
        QVERIFY(!page.isVisible() && !page.isEnabled());
        QVERIFY(frame.Button(CMainFrame::kStatusTab)->checked);
        QVERIFY(!frame.Button(CMainFrame::kNetworkTab)->checked);

        // Coming back lists the third station at once, without waiting for a timer tick.
        Click(frame.Button(CMainFrame::kNetworkTab));
        QVERIFY(page.isVisible());
        QCOMPARE(page.ListedCount(), 3);
        QCOMPARE(RowNames(page), QStringList({"Device1", "Device2", "Device3"}));
    }

    void networkRefreshEveryThirdTickOnTheNetworkPageOnly() {
        plcsim::Network& network = world_->AttachNetwork(1);
        CMainFrame& frame = Start();
        CNetwork& page = *frame.NetworkPage();
        test::WindowWorld::AddStation(network, 2);

        // Two ticks only count: the counter is at 2 and the page still lists one station.
        frame.OnTimer(CMainFrame::kRefreshTimer);
        frame.OnTimer(CMainFrame::kRefreshTimer);
        QCOMPARE(frame.RefreshTicks(), 2);
        QCOMPARE(page.ListedCount(), 1);
        // The third tick resets the counter to 0 and refreshes, going from one listed station to
        // two.
        frame.OnTimer(CMainFrame::kRefreshTimer);
        QCOMPARE(frame.RefreshTicks(), 0);
        QCOMPARE(page.ListedCount(), 2);

        // On another page the ticks start again and nothing is refreshed.
        frame.OnTimer(CMainFrame::kRefreshTimer);
        // After one tick (counter at 1), the switch to the QoS page resets the count. Each further
        // tick there leaves it at 0.
        frame.ShowPage(CMainFrame::kQosPage);
        test::WindowWorld::AddStation(network, 3);
        for (int tick = 0; tick < 4; ++tick) {
            frame.OnTimer(CMainFrame::kRefreshTimer);
            QCOMPARE(frame.RefreshTicks(), 0);
        }
        // The model still holds two devices, so the third station was never fetched while the QoS
        // page was on show.
        QCOMPARE(int(TheDeviceModel().deviceList.count), 2);

        // Hidden in the tray, the Network page is still refreshed.
        frame.ShowPage(CMainFrame::kNetworkPage);
        // Switching back to the Network page refreshes at once, listing three.
        QCOMPARE(page.ListedCount(), 3);
        // Hidden as in the tray, three ticks still list the fourth station.
        frame.hide();
        test::WindowWorld::AddStation(network, 4);
        for (int tick = 0; tick < 3; ++tick)
            frame.OnTimer(CMainFrame::kRefreshTimer);
        QCOMPARE(page.ListedCount(), 4);
    }

    // With notAskAgain non-zero, isClosed decides without asking: 0 hides to the tray and 1 ends.
    // Without a tray, the window ends even with isClosed 0. With notAskAgain 0, a box asks: OK
    // follows isClosed, and Cancel keeps the window shown.
    void closeButton_data() {
        QTest::addColumn<bool>("trayShown");
        QTest::addColumn<int>("notAskAgain");
        QTest::addColumn<int>("isClosed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("outcome");  // "hidden", "minimised", "shown" or "ended"
        QTest::newRow("defaults: to the tray") << true << 1 << 0 << kResultOk << false << "hidden";
        QTest::newRow("defaults without a tray: ends")
            << false << 1 << 0 << kResultOk << false << "ended";
        QTest::newRow("isClosed: ends") << true << 1 << 1 << kResultOk << false << "ended";
        QTest::newRow("asked, OK, to the tray") << true << 0 << 0 << kResultOk << true << "hidden";
        QTest::newRow("asked, OK, ends") << true << 0 << 1 << kResultOk << true << "ended";
        QTest::newRow("asked, cancelled") << true << 0 << 1 << kResultCancel << true << "shown";
    }
    void closeButton() {
        QFETCH(bool, trayShown);
        QFETCH(int, notAskAgain);
        QFETCH(int, isClosed);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, outcome);
        world_->AttachNetwork(1);
        TheAppSettings().notAskAgain = notAskAgain;
        TheAppSettings().isClosed = isClosed;
        // The button the simulated box reports as pressed.
        world_->answer = answer;
        trayAvailable = trayShown;
        // Not initialised here; RunModal starts the window as the program does.
        frame_ = std::make_unique<CMainFrame>();
        CMainFrame& frame = *frame_;

        // The window runs as the program runs it. What the close button did
        // is read right after the click; a window that keeps running is then
        // ended by the test.
        QString state;
        // The hook is called for each dialog that starts a modal run; only the main window is
        // acted on.
        DialogWindow::SetModalHook([&state](DialogWindow& dialog) {
            auto* main = dynamic_cast<CMainFrame*>(&dialog);
            if (main == nullptr)
                return;
            Click(main->Button(CMainFrame::kCloseButton));
            state = main->isMinimized() ? "minimised" : main->isHidden() ? "hidden" : "shown";
            // Queued with zero delay, so it runs after the click's effects. The IsRunningModal
            // check leaves a window that already ended alone.
            QTimer::singleShot(0, main, [main] {
                if (main->IsRunningModal())
                    main->EndDialog(kIdCancel);
            });
        });
        // kIdOk is taken as the program ending; the test's own end uses kIdCancel, so the two stay
        // distinct.
        if (frame.RunModal() == kIdOk)
            state = QStringLiteral("ended");

        QCOMPARE(!world_->asked.empty(), asked);
        if (asked)
            QCOMPARE(world_->asked.front().text, LoadUiString(res::kTextCloseQuestion));
        QCOMPARE(state, outcome);
        // Settings are saved exactly when the window ends; hiding, minimising or cancelling writes
        // nothing.
        const bool saved = world_->ConfigText().contains("[GLOBAL]");
        QCOMPARE(saved, outcome == QLatin1String("ended"));
    }

    void trayExitSavesGlobalThenDevices() {
        world_->AttachNetwork(2);
        // A hand-written first line that the save must keep at the start.
        world_->WriteConfig("; kept\n");
        frame_ = std::make_unique<CMainFrame>();
        CMainFrame& frame = *frame_;
        DialogWindow::SetModalHook([](DialogWindow& dialog) {
            if (dynamic_cast<CMainFrame*>(&dialog) == nullptr)
                return;
            // Remembered during the run, so Exit has a device section to write.
            RememberListedDevice(test::StationMac(1), u"Kitchen", u"");
            // Changed during the run; the saved file must carry the new value.
            TheAppSettings().notAskAgain = 0;
            SendWindowMessage(&dialog, kWmCommand, res::kCommandExit);
        });
        QCOMPARE(frame.RunModal(), kIdOk);

        const QByteArray text = world_->ConfigText();
        const qsizetype global = text.indexOf("[GLOBAL]");
        const qsizetype device = text.indexOf("[Device0]");
        // global is above 0 because the kept line precedes it, and the device section must follow
        // GLOBAL.
        QVERIFY2(global > 0 && device > global, text.constData());
        QVERIFY(text.startsWith("; kept\n"));
        QVERIFY(text.contains("notAskAgain=0\n"));
        QVERIFY(text.contains("deviceNum=1\n"));
        QVERIFY(text.contains("Name=Kitchen\n"));
        QVERIFY(text.contains("MAC=00B052400101\n"));
    }

    // The tray's Exit while a dialog that runs device operations is open over
    // the window (which may still have an outcome to remember) brings the
    // dialog forward and saves nothing; once the dialog is closed, Exit ends
    // the window and saves.
    void trayExitWaitsForAnOpenDeviceDialog() {
        world_->AttachNetwork(1);
        frame_ = std::make_unique<CMainFrame>();
        CMainFrame& frame = *frame_;
        bool stillRunning = false;
        bool savedMeanwhile = true;
        // The hook runs twice. For the main window it opens the reset dialog, whose run calls the
        // hook again. Inside that call, Exit must leave both windows up and unsaved; after the
        // dialog closes, the second Exit ends and saves.
        DialogWindow::SetModalHook([&](DialogWindow& dialog) {
            if (dynamic_cast<CMainFrame*>(&dialog) != nullptr) {
                frame.hide();
                CreSetLocalDev reset(CreSetLocalDev::Caller::kAdvancedPage,
                                     CreSetLocalDev::Mode::kResetLocal, &frame);
                (void)reset.RunModal();
                // Remembered after the dialog's run returns, so the final save must include it.
                RememberListedDevice(test::StationMac(1), u"Kitchen", u"");
                SendWindowMessage(&frame, kWmCommand, res::kCommandExit);
                return;
            }
            SendWindowMessage(&frame, kWmCommand, res::kCommandExit);
            stillRunning = frame.IsRunningModal() && frame.isVisible() && dialog.isVisible();
            savedMeanwhile = world_->ConfigText().contains("[GLOBAL]");
            dialog.EndDialog(kIdOk);
        });
        QCOMPARE(frame.RunModal(), kIdOk);
        QVERIFY(stillRunning);
        QVERIFY(!savedMeanwhile);
        QVERIFY(world_->ConfigText().contains("Name=Kitchen\n"));
    }

    // An About box or a plain message box does not hold Exit back: the box
    // is closed, the settings are saved and the window ends.
    void trayExitClosesABoxWithoutDeviceOperations_data() {
        QTest::addColumn<bool>("messageBox");
        QTest::newRow("about") << false;
        QTest::newRow("message box") << true;
    }
    void trayExitClosesABoxWithoutDeviceOperations() {
        QFETCH(bool, messageBox);
        world_->AttachNetwork(1);
        frame_ = std::make_unique<CMainFrame>();
        CMainFrame& frame = *frame_;
        bool boxReturned = false;
        int boxResult = -1;
        // The first call, for the main window, opens the box. The second call, for the box itself,
        // sends Exit while the box runs.
        DialogWindow::SetModalHook([&](DialogWindow& dialog) {
            if (dynamic_cast<CMainFrame*>(&dialog) != nullptr) {
                RememberListedDevice(test::StationMac(1), u"Kitchen", u"");
                if (messageBox) {
                    CPlcMsgBox box(&frame);
                    boxResult = box.Show(QStringLiteral("Ambrel"), QStringLiteral("Text"),
                                         kMsgOk | kMsgIconError, CPlcMsgBox::kTextAreaMessage);
                } else {
                    CAbout about(&frame);
                    boxResult = about.RunModal();
                }
                boxReturned = true;
                return;
            }
            // The box is open: Exit from the tray menu.
            SendWindowMessage(&frame, kWmCommand, res::kCommandExit);
        });
        QCOMPARE(frame.RunModal(), kIdOk);
        QVERIFY(boxReturned);
        // A message box closed by Exit returns kResultNone, an About box kIdCancel.
        QCOMPARE(boxResult, messageBox ? kResultNone : kIdCancel);
        QVERIFY(world_->ConfigText().contains("[GLOBAL]"));
        QVERIFY(world_->ConfigText().contains("Name=Kitchen\n"));
    }

    // A save that fails is not silent.
    void failedSaveSaysSo() {
        world_->AttachNetwork(1);
        frame_ = std::make_unique<CMainFrame>();
        CMainFrame& frame = *frame_;
        // The hook does not filter: the main window's run is the only modal run here.
        DialogWindow::SetModalHook([this](DialogWindow& dialog) {
            // The file cannot be replaced by a directory's name.
            QVERIFY(QFile::remove(world_->ConfigPath()));
            QVERIFY(QDir().mkdir(world_->ConfigPath()));
            SendWindowMessage(&dialog, kWmCommand, res::kCommandExit);
        });
        QCOMPARE(frame.RunModal(), kIdOk);
        // Exactly one box, telling that the settings were not saved.
        QCOMPARE(world_->asked.size(), size_t(1));
        QCOMPARE(world_->asked.front().text, LoadUiString(res::kTextSettingsNotSaved));
    }

    // Right click: the menu with its three texts; its Exit ends the window.
    // Left click: the hidden window comes back.
    void trayIconClicks() {
        world_->AttachNetwork(1);
        CMainFrame& frame = Start();
        frame.hide();
        // A left-button release on the icon's id brings the hidden window back.
        SendWindowMessage(&frame, WM_TRAY_NOTIFY, CPlcTray::kAmbrelIconId, WM_LBUTTONUP);
        QVERIFY(frame.isVisible());

        QStringList texts;
        // The menu is open inside the right-click handling, so its inspection and the key presses
        // are queued to run once it shows.
        QTimer::singleShot(0, &frame, [&texts] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            for (const QAction* action : menu->actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            // Three Down presses and Return pick Exit, the last of the four entries.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        SendWindowMessage(&frame, WM_TRAY_NOTIFY, CPlcTray::kAmbrelIconId, WM_RBUTTONUP);
        QCOMPARE(texts,
                 QStringList({LoadUiString(res::kTextMenuShow), LoadUiString(res::kTextMenuAbout),
                              "-", LoadUiString(res::kTextMenuExit)}));
        // The save can come after the menu returns, so the check polls; the window ends hidden.
        QTRY_VERIFY(world_->ConfigText().contains("[GLOBAL]"));
        QVERIFY(frame.isHidden());
    }

    // A termination signal ends the program through the tray Exit's save,
    // even with a dialog open over the window: the dialog's run ends, no new
    // one starts, and the settings are saved once however many ends follow.
    void signalEndsThroughTheSaveOnce_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalEndsThroughTheSaveOnce() {
        QFETCH(int, signalNumber);
        world_->AttachNetwork(1);
        world_->WriteConfig("; kept\n");
        // Turns the received signals into Received, which is connected to EndProgram below.
        EndSignals endSignals;
        QVERIFY(endSignals.IsWatching());
        frame_ = std::make_unique<CMainFrame>();
        CMainFrame& frame = *frame_;
        connect(&endSignals, &EndSignals::Received, &frame, &CMainFrame::EndProgram);
        int aboutRuns = 0;
        int secondRun = kIdOk;
        // The main window's call runs an About box twice. The first About's call raises the chosen
        // signal and then SIGTERM, so two ends arrive while it runs.
        DialogWindow::SetModalHook([&](DialogWindow& dialog) {
            if (dynamic_cast<CMainFrame*>(&dialog) != nullptr) {
                RememberListedDevice(test::StationMac(1), u"Kitchen", u"");
                CAbout about(&frame);
                (void)about.RunModal();
                // What follows a dialog cannot hold the end up.
                CAbout again(&frame);
                // This second run must return kIdCancel without starting, which keeps aboutRuns at
                // 1.
                secondRun = again.RunModal();
                return;
            }
            ++aboutRuns;
            std::raise(signalNumber);
            std::raise(SIGTERM);
        });
        QCOMPARE(frame.RunModal(), kIdOk);
        QCOMPARE(aboutRuns, 1);
        QCOMPARE(secondRun, kIdCancel);
        QVERIFY(frame.SavedOnExit());
        const QByteArray text = world_->ConfigText();
        QVERIFY(text.startsWith("; kept\n"));
        QVERIFY2(text.indexOf("[GLOBAL]") < text.indexOf("[Device0]"), text.constData());
        QVERIFY(text.contains("Name=Kitchen\n"));

        // Later ends save nothing more.
        world_->WriteConfig("; after\n");
        // After the one save, a signal, a direct EndProgram and a tray Exit each leave the file as
        // the test rewrote it.
        std::raise(SIGTERM);
        QCoreApplication::processEvents();
        frame.EndProgram();
        SendWindowMessage(&frame, kWmCommand, res::kCommandExit);
        QCOMPARE(world_->ConfigText(), QByteArray("; after\n"));
    }

    // Without a notification area the icon waits; when one appears the icon
    // is shown and the close button hides the window again; when it goes
    // away with the window hidden, the window comes back.
    void trayThatComesAndGoes() {
        world_->AttachNetwork(1);
        trayAvailable = false;
        frame_ = std::make_unique<CMainFrame>();
        CMainFrame& frame = *frame_;
        bool shownAtFirst = true;
        bool hiddenToTheTray = false;
        DialogWindow::SetModalHook([&](DialogWindow& dialog) {
            if (&dialog != &frame)
                return;
            // With no notification area at the start, the icon is not shown yet.
            shownAtFirst = frame.TrayIconShown();
            trayAvailable = true;
            // The icon must appear within three periods of the tray watch's check.
            QTRY_VERIFY_WITH_TIMEOUT(frame.TrayIconShown(), 3 * TrayWatch::kCheckPeriodMs);
            Click(frame.Button(CMainFrame::kCloseButton));
            // With the tray present, the default settings make the close button hide the window
            // while its run continues.
            hiddenToTheTray = frame.isHidden() && frame.IsRunningModal();

            trayAvailable = false;
            // The tray going away while the window is hidden brings the window back.
            QTRY_VERIFY_WITH_TIMEOUT(frame.isVisible(), 3 * TrayWatch::kCheckPeriodMs);
            QVERIFY(!frame.TrayIconShown());
            frame.EndDialog(kIdCancel);
        });
        frame.RunModal();
        QVERIFY(!shownAtFirst);
        QVERIFY(hiddenToTheTray);
        // Nothing is saved: the run ended through the test's Cancel, not through an exit.
        QVERIFY(!world_->ConfigText().contains("[GLOBAL]"));
    }

    // Where the desktop draws the icon's menu itself, the icon carries a menu
    // of the same items; its Exit saves as the owner-drawn one does.
    void desktopTrayMenuHasTheItems() {
        world_->AttachNetwork(1);
        CMainFrame& frame = Start();
        QMenu* menu = frame.DesktopTrayMenu();
        QVERIFY(menu != nullptr);
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts,
                 QStringList({LoadUiString(res::kTextMenuShow), LoadUiString(res::kTextMenuAbout),
                              "-", LoadUiString(res::kTextMenuExit)}));
        frame.hide();
        // The first entry, Show, restores the hidden window; the last, Exit, saves.
        menu->actions().front()->trigger();
        QTRY_VERIFY(frame.isVisible());
        menu->actions().back()->trigger();
        QTRY_VERIFY(world_->ConfigText().contains("[GLOBAL]"));
    }

    void enterEscapeAndF1NeverCloseAnything() {
        plcsim::Network& network = world_->AttachNetwork(2);
        CMainFrame& frame = Start();
        CNetwork& page = *frame.NetworkPage();
        test::WindowWorld::AddStation(network, 3);
        // Each of the window, the page and the first row gets all four keys.
        for (QWidget* target : {static_cast<QWidget*>(&frame), static_cast<QWidget*>(&page),
                                static_cast<QWidget*>(page.Row(0))}) {
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_F1})
                QTest::keyClick(target, key);
        }
        QVERIFY(frame.isVisible() && !frame.isMinimized());
        QVERIFY(page.isVisible());
        // Still two listed after a third station was added, so no key triggered a refresh.
        QCOMPARE(page.ListedCount(), 2);
        QVERIFY(world_->asked.empty());
        QVERIFY(!world_->ConfigText().contains("[GLOBAL]"));
    }

    void paintsItsPicturesAndTheSelectedTab() {
        world_->AttachNetwork(1);
        CMainFrame& frame = Start();
        const QImage shot = frame.grab().toImage();
        const QImage& title = LoadPngResource(res::kPngTitle);
        // The title picture is drawn at the origin, so the same point matches in both images.
        const QPoint inTitle(200, 30);
        QCOMPARE(shot.pixelColor(inTitle), title.pixelColor(inTitle));
        const QImage& body = LoadPngResource(res::kPngBody);
        const QPoint inBodyMargin(4, 48 + 44 + 200);  // left of the page
        // The body picture starts at y 92 (48 + 44), so window pixel y 292 matches body pixel y
        // 200.
        QCOMPARE(shot.pixelColor(inBodyMargin), body.pixelColor(inBodyMargin - QPoint(0, 92)));

        // Each tab shows its pressed picture over the background when
        // selected, else its normal one.
        for (int tab : {CMainFrame::kNetworkTab, CMainFrame::kStatusTab}) {
            COrvikButton* button = frame.Button(tab);
            const QImage* picture =
                tab == CMainFrame::kNetworkTab ? button->pressedImage : button->normalImage;
            // The expected image is the background under the button with the tab's picture painted
            // over it, both as ARGB32.
            QImage expected =
                frame.Background().copy(button->geometry()).convertToFormat(QImage::Format_ARGB32);
            {
                QPainter painter(&expected);
                painter.drawImage(0, 0, *picture);
            }
            const QImage drawn =
                shot.copy(button->geometry()).convertToFormat(QImage::Format_ARGB32);
            // Every third pixel in each direction, within a tolerance of 8 as Near measures it.
            for (int y = 0; y < drawn.height(); y += 3) {
                for (int x = 0; x < drawn.width(); x += 3) {
                    QVERIFY2(test::Near(drawn.pixelColor(x, y), expected.pixelColor(x, y), 8),
                             qPrintable(QStringLiteral("tab %1 at %2,%3").arg(tab).arg(x).arg(y)));
                }
            }
        }
    }

    void draggedByTheTitle() {
        world_->AttachNetwork(1);
        CMainFrame& frame = Start();
        const QPoint before = frame.pos();
        // Pressing at 200,20 in the title strip and moving to 230,45 must move the window by the
        // same 30,25.
        QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(200, 20));
        // A move event built by hand, with the left button held in its buttons state, as during a
        // drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(230, 45), frame.mapToGlobal(QPointF(230, 45)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame, &move);
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(230, 45));
        QCOMPARE(frame.pos(), before + QPoint(30, 25));
    }

    void destructionClosesAdaptersAndReleasesTheCache() {
        world_->AttachNetwork(1);
        Start();
        // Start opens at least one handle on the adapter. Destroying the frame closes every handle
        // and removes the image cache.
        QVERIFY(world_->backend.OpenHandles(test::kAdapter) > 0);
        frame_.reset();
        QCOMPARE(world_->backend.OpenHandles(test::kAdapter), 0);
        QVERIFY(!ImageCacheExists());
    }

    // A worker's report reaches its window on the window's thread while the
    // worker waits; a report for a window that is gone is dropped.
    void workerReportsFromAnotherThread() {
        // Routes worker reports to windows; the sink is removed again at the end.
        InstallWindowReportSink();
        test::MessageRecorder window;
        // 99 is no count the recorder can reach here, so a stale value cannot pass.
        std::atomic<size_t> handledWhenReturned{99};
        std::thread worker([&window, &handledWhenReturned] {
            Report(&window, ResultMessage::DeviceOpDone, kReportFailure);
            // Read after Report returns: a value of 1 means the report was handled before the
            // worker went on.
            handledWhenReturned = window.received.size();
        });
        // QTRY_COMPARE processes events on this thread, where the report is handled while the
        // worker waits in Report.
        QTRY_COMPARE(handledWhenReturned.load(), size_t{1});
        worker.join();
        QCOMPARE(window.received.front().message, uint32_t(WM_DEVICE_OP_DONE));
        QCOMPARE(window.received.front().wParam, kReportFailure);

        void* handle = HandleOfAWindowThatIsGone();
        std::atomic<bool> returned{false};
        std::thread late([handle, &returned] {
            // Only that Report returns is checked, with the report dropped.
            Report(handle, ResultMessage::AddDeviceDone, kReportSuccess);
            returned = true;
        });
        QTRY_VERIFY(returned.load());
        late.join();
        SetReportSink(nullptr);
    }
};

}  // namespace ambrel

// Creates the application and runs every private slot with init() and cleanup() around each.
QTEST_MAIN(ambrel::MainFrameTest)
#include "MainFrameTest.moc"
