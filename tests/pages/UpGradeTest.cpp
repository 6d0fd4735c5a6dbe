// The upgrade dialog against a simulated local device of either generation:
// the files chosen through the file chooser, their problems refused before
// anything is sent, the upgrade followed by the factory reset, a failed
// first-generation upgrade followed by the restart, and the dialog staying
// open while a worker runs.

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <future>
#include <vector>

#include "DeviceBlock.h"
#include "ResourceIds.h"
#include "Shell.h"
#include "UpGrade.h"
#include "WindowReportSink.h"
#include "WindowTestSupport.h"
#include "WorkerRoutines.h"

namespace ambrel {
namespace {

// Each identifier picks the device generation through plcsim::GenerationOf, and UpgradeWorld
// follows that choice for the default block it builds.
constexpr uint8_t kFirstGenerationId = 2;
constexpr uint8_t kSecondGenerationId = 0x21;
// These request types are what the WrongStatus faults in upgradeEndToEnd and
// staysOpenWhileAWorkerRuns refuse; kFactoryDefaults is also the record type searched in the
// adapter log to tell whether a reset was sent.
constexpr uint16_t kReadFirstGeneration = 0xA024;
constexpr uint16_t kModuleOperation = 0xA0B0;
constexpr uint16_t kFactoryDefaults = 0xA07C;
constexpr size_t kFirmwareSize = 5001;

// kNone leaves the chooser unused, kMissing yields a path with no file behind it, kGood writes the
// given bytes, and kTooLarge makes a file one byte over the dialog's limit.
enum class FileKind { kNone, kMissing, kGood, kTooLarge };

// What the simulated device held when the upgrade reported.
struct Snapshot {
    std::vector<uint8_t> firmware;
    std::vector<uint8_t> block;
    bool taken = false;
};

// Delivers the reports to the dialog, noting the device's state as the
// upgrade reports and optionally holding the first report until released.
class ObservingSink final : public ReportSink {
public:
    // The sink installs itself as the process-wide report sink for its whole lifetime, so each
    // test declares it before the dialog; it is then destroyed after the dialog and uninstalled
    // only when every report has gone through.
    ObservingSink(plcsim::SimDevice& device, bool hold) : device_(device), hold_(hold) {
        SetReportSink(this);
    }
    ~ObservingSink() override { SetReportSink(nullptr); }
    // Reports are always forwarded to a WindowReportSink at the end, so the dialog still sees
    // every report, only later when holding.
    void Send(WindowHandle window, ResultMessage message, WParam wParam, LParam lParam) override {
        // The taken flag keeps only the first UpgradeDone report, so a later UpgradeDone cannot
        // overwrite the state recorded at the first one.
        if (message == ResultMessage::UpgradeDone && !snapshot.taken) {
            snapshot = {device_.WrittenFirmware(), device_.ParameterBlock(), true};
        }
        // Only the first report of any kind is held; held_ also keeps set_value from being called
        // twice on the promise, which std::promise rejects with an exception.
        if (hold_ && !held_) {
            held_ = true;
            arrived.set_value();
            // The thread calling Send is blocked here until the test calls release.set_value.
            release.get_future().wait();
        }
        WindowReportSink().Send(window, message, wParam, lParam);
    }
    Snapshot snapshot;
    std::promise<void> arrived;
    std::promise<void> release;

private:
    plcsim::SimDevice& device_;
    bool hold_;
    bool held_ = false;
};

class UpgradeWorld {
public:
    // world is declared before network, so it is already built when AttachNetwork runs in this
    // initializer; reordering those members would bind network through an unconstructed world.
    explicit UpgradeWorld(uint8_t deviceId) : network(world.AttachNetwork(0, deviceId)) {
        first = plcsim::GenerationOf(deviceId) == plcsim::Generation::First;
        firmware.resize(kFirmwareSize);
        // Byte i is i*7 truncated, so byte 40 holds 280-256=24; the image is not one repeated
        // value, so a write with misplaced bytes fails the comparison with snapshot.firmware.
        for (size_t i = 0; i < firmware.size(); ++i)
            firmware[i] = static_cast<uint8_t>(i * 7);
        // A parameter file made for another device.
        parameters = plcsim::MakeDefaultBlock(
            first ? plcsim::Generation::First : plcsim::Generation::Second, first ? 15560 : 9040,
            MacAddress{0x02, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {}, kDefaultNetworkKey);
        // The chooser captures this and reads the two choice strings each time it is called, so
        // ChooseFiles and tests can change them after construction; the destructor removes it
        // before those members go away.
        SetFileChooser([this](QWidget*, const QString&, const QString& filter) {
            return filter.contains(QStringLiteral("*.NVM")) ? firmwareChoice : parameterChoice;
        });
    }
    ~UpgradeWorld() { SetFileChooser(nullptr); }

    // A file of that kind; its path (empty for kNone).
    QString MakeFile(const QString& name, FileKind kind, const std::vector<uint8_t>& bytes,
                     qint64 limit) {
        // No path is made for kNone, so the dialog is never told of a file.
        if (kind == FileKind::kNone)
            return QString();
        const QString path = dir.filePath(name);
        // The path is returned without creating anything, so the file is absent when the dialog
        // looks for it.
        if (kind == FileKind::kMissing)
            return path;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // resize zero-fills the file to limit+1 bytes, one past the accepted size; no content is
        // written.
        if (kind == FileKind::kTooLarge)
            file.resize(limit + 1);
        else
            file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }
    // The choice strings are set before the command messages because the chooser reads them while
    // the dialog handles each message.
    void ChooseFiles(CUpGrade& dialog, FileKind firmwareKind, FileKind parameterKind) {
        firmwareChoice =
            MakeFile(QStringLiteral("new.NVM"), firmwareKind, firmware, qint64(kMaxFirmwareFile));
        parameterChoice =
            MakeFile(QStringLiteral("new.PIB"), parameterKind, parameters, qint64(kMaxPibFile));
        // A kNone kind sends no command, so that file stays unchosen in the dialog.
        if (firmwareKind != FileKind::kNone)
            SendWindowMessage(&dialog, kWmCommand, CUpGrade::kChooseFirmware);
        if (parameterKind != FileKind::kNone)
            SendWindowMessage(&dialog, kWmCommand, CUpGrade::kChooseParameters);
    }
    // Records the traffic the responder of the test adapter has seen; tests clear it or check it
    // to tell whether the dialog sent anything.
    const std::vector<plcsim::LogRecord>& Log() {
        return world.backend.ResponderOf(test::kAdapter).Log();
    }
    plcsim::SimDevice& Local() { return network.Local(); }

    test::WindowWorld world;
    plcsim::Network& network;
    bool first = true;
    std::vector<uint8_t> firmware;
    std::vector<uint8_t> parameters;
    QString firmwareChoice;
    QString parameterChoice;
    // The temporary directory and the files made in it are removed when the world is destroyed.
    QTemporaryDir dir;
};

// Polls while processing Qt events for up to 30 seconds and returns false if a worker is still
// running then.
bool WaitForWorkers(CUpGrade& dialog) {
    return QTest::qWaitFor([&]() { return !dialog.IsWorkerRunning(); }, 30000);
}

}  // namespace

class UpGradeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::LoadTestBundle()); }

    // Each row pairs a file problem with the ui string id the dialog must show; rows one and three
    // share 5017, so the firmware check comes before any check of the parameter file.
    void fileProblemsAreRefusedBeforeAnythingIsSent_data() {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("parameters");
        QTest::addColumn<int>("message");
        const int none = int(FileKind::kNone);
        const int missing = int(FileKind::kMissing);
        const int good = int(FileKind::kGood);
        const int large = int(FileKind::kTooLarge);
        QTest::newRow("nothing chosen") << none << none << 5017;
        QTest::newRow("only the firmware chosen") << good << none << 5018;
        QTest::newRow("only the parameter file chosen") << none << good << 5017;
        QTest::newRow("firmware gone since chosen") << missing << good << 5019;
        QTest::newRow("parameter file gone since chosen") << good << missing << 5020;
        QTest::newRow("firmware one byte too large") << large << good << 5021;
        QTest::newRow("parameter file one byte too large") << good << large << 5022;
    }
    void fileProblemsAreRefusedBeforeAnythingIsSent() {
        QFETCH(int, firmware);
        QFETCH(int, parameters);
        QFETCH(int, message);
        UpgradeWorld world(kFirstGenerationId);
        CUpGrade dialog;
        dialog.show();
        world.ChooseFiles(dialog, FileKind(firmware), FileKind(parameters));
        // The log is cleared after choosing, so any record left by the end of the test must come
        // from pressing start.
        world.world.backend.ResponderOf(test::kAdapter).ClearLog();

        SendWindowMessage(&dialog, kWmCommand, CUpGrade::kStartButton);
        QCOMPARE(world.world.AskedTexts(), QStringList{LoadUiString(message)});
        QCOMPARE(world.world.asked[0].style, kMsgIconError);
        // An empty log shows that the refusal happened before any request reached the adapter.
        QVERIFY(world.Log().empty());
        QCOMPARE(dialog.State(), int(CUpGrade::kReady));
        QVERIFY(!dialog.IsWorkerRunning());
        QVERIFY(dialog.FindControl(CUpGrade::kStartButton)->isEnabled());
        QVERIFY(TheDeviceModel().firmwareImage.empty());
    }

    void pathsComeOnlyFromTheChooser() {
        UpgradeWorld world(kFirstGenerationId);
        CUpGrade dialog;
        dialog.show();
        world.ChooseFiles(dialog, FileKind::kGood, FileKind::kNone);
        auto* edit = dialog.Control<QLineEdit>(CUpGrade::kFirmwareEdit);
        QCOMPARE(edit->text(), world.firmwareChoice);
        QCOMPARE(dialog.FirmwarePath(), world.firmwareChoice);

        // Typing changes nothing, and neither does a cancelled chooser.
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("/tmp/other.NVM"));
        // With the choice cleared, the chooser returns an empty string, which acts as a cancelled
        // choice; the path expected next is the earlier one, rebuilt from the directory because
        // firmwareChoice is now empty.
        world.firmwareChoice.clear();
        SendWindowMessage(&dialog, kWmCommand, CUpGrade::kChooseFirmware);
        QCOMPARE(dialog.FirmwarePath(), world.dir.filePath(QStringLiteral("new.NVM")));
        QCOMPARE(edit->text(), dialog.FirmwarePath());
        // Only the firmware chosen: the parameter file is asked for.
        SendWindowMessage(&dialog, kWmCommand, CUpGrade::kStartButton);
        QCOMPARE(world.world.AskedTexts(), QStringList{LoadUiString(5018)});
    }

    void noLocalDevice() {
        UpgradeWorld world(kFirstGenerationId);
        // With no request type and no count, the Silent fault leaves every request unanswered for
        // the whole test.
        world.network.faults.Add(plcsim::Fault{plcsim::FaultKind::Silent, {}, {}, 0});
        CUpGrade dialog;
        dialog.show();
        world.ChooseFiles(dialog, FileKind::kGood, FileKind::kGood);
        SendWindowMessage(&dialog, kWmCommand, CUpGrade::kStartButton);
        QCOMPARE(world.world.AskedTexts(), QStringList{LoadUiString(res::kTextNoLocalDevice)});
        QCOMPARE(dialog.State(), int(CUpGrade::kReady));
        QVERIFY(world.Local().WrittenFirmware().empty());
    }

    void upgradeEndToEnd_data() {
        QTest::addColumn<int>("deviceId");
        // The row name tells which step fails; 0 adds no fault, otherwise a WrongStatus fault is
        // put on that request type.
        QTest::addColumn<uint16_t>("refusedRequest");  // 0: none
        QTest::addColumn<bool>("upgraded");
        QTest::addColumn<bool>("resetAsked");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<int>("state");
        const int done = CUpGrade::kSucceeded;
        const int failed = CUpGrade::kFailed;
        QTest::newRow("first generation")
            << int(kFirstGenerationId) << uint16_t(0) << true << true << false << done;
        QTest::newRow("second generation")
            << int(kSecondGenerationId) << uint16_t(0) << true << true << false << done;
        QTest::newRow("first generation fails, restarted")
            << int(kFirstGenerationId) << kReadFirstGeneration << false << false << true << failed;
        QTest::newRow("second generation fails, left alone")
            << int(kSecondGenerationId) << kModuleOperation << false << false << false << failed;
        QTest::newRow("upgraded, factory reset refused")
            << int(kSecondGenerationId) << kFactoryDefaults << true << true << false << failed;
    }
    void upgradeEndToEnd() {
        QFETCH(int, deviceId);
        QFETCH(uint16_t, refusedRequest);
        QFETCH(bool, upgraded);
        QFETCH(bool, resetAsked);
        QFETCH(bool, restarted);
        QFETCH(int, state);

        UpgradeWorld world{uint8_t(deviceId)};
        // The fault has no count, so every request of that type is refused, not only the first.
        if (refusedRequest != 0) {
            world.network.faults.Add(
                plcsim::Fault{plcsim::FaultKind::WrongStatus, refusedRequest, {}, 0});
        }
        // The hold is off here; the sink only records the device state at the first UpgradeDone
        // report.
        ObservingSink sink(world.Local(), false);
        CUpGrade dialog;
        dialog.show();
        world.ChooseFiles(dialog, FileKind::kGood, FileKind::kGood);
        SendWindowMessage(&dialog, kWmCommand, CUpGrade::kStartButton);
        // These checks run right after start, while the worker is still going: busy state,
        // firmware edit hidden and start disabled.
        QCOMPARE(dialog.State(), int(CUpGrade::kBusy));
        QVERIFY(!dialog.FindControl(CUpGrade::kFirmwareEdit)->isVisible());
        QVERIFY(!dialog.FindControl(CUpGrade::kStartButton)->isEnabled());
        QVERIFY(WaitForWorkers(dialog));

        QVERIFY(world.world.asked.empty());
        QCOMPARE(dialog.State(), state);
        QVERIFY(sink.snapshot.taken);
        // In the first-generation failure row the read is refused, so the snapshot shows no
        // firmware written; the upgraded rows show the written image at report time, before any
        // reset.
        if (upgraded) {
            // The device held the new firmware and the parameter file under
            // its own MAC address before it was reset.
            QCOMPARE(sink.snapshot.firmware, world.firmware);
            // Bytes 12 to 17 of the block hold the MAC compared next; the parameter file was made
            // with another MAC, so finding kLocalMac there shows the dialog put the local address
            // in before writing.
            QVERIFY(sink.snapshot.block.size() >= 18);
            QVERIFY(std::equal(test::kLocalMac.begin(), test::kLocalMac.end(),
                               sink.snapshot.block.begin() + 12));
        } else {
            QVERIFY(sink.snapshot.firmware.empty());
        }
        // The reset counts as sent when any logged request has the factory-defaults type, even if
        // the device refused it, as in the last row.
        const bool resetSent = std::any_of(
            world.Log().begin(), world.Log().end(),
            [](const plcsim::LogRecord& record) { return record.type == kFactoryDefaults; });
        QCOMPARE(resetSent, resetAsked);
        // Only the first-generation failure row expects one restart; a failed second-generation
        // upgrade leaves the restart counter at zero.
        QCOMPARE(world.Local().counters.restarts, restarted ? 1u : 0u);
        // The shared upgradeRunning counter must be back at zero once the workers end, whatever
        // the outcome.
        QCOMPARE(TheDeviceModel().upgradeRunning.load(), 0u);

        // The outcome form: compact, only the close button, which ends it.
        QVERIFY(dialog.IsCompact());
        QCOMPARE(dialog.size(), QSize(CUpGrade::kCompactWidth, CUpGrade::kCompactHeight));
        QVERIFY(dialog.FindControl(CUpGrade::kCloseButton)->isEnabled());
        QWidget* status = dialog.FindControl(CUpGrade::kStatusLine);
        // The status line must fit entirely inside the compact size, so the outcome text is not
        // cut off.
        QVERIFY(QRect(QPoint(0, 0), dialog.size()).contains(status->geometry()));
        QTest::mouseClick(dialog.FindControl(CUpGrade::kCloseButton), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    void staysOpenWhileAWorkerRuns() {
        UpgradeWorld world(kFirstGenerationId);
        // The upgrade fails, so the restart follows it; the failure report
        // is held.
        world.network.faults.Add(
            plcsim::Fault{plcsim::FaultKind::WrongStatus, kReadFirstGeneration, {}, 0});
        ObservingSink sink(world.Local(), true);
        // The future is taken before the hook runs because a promise hands out its future only
        // once.
        std::future<void> arrived = sink.arrived.get_future();
        int stateWhenEnded = -1;
        // The hook runs while RunModal is in progress, so everything in it acts on a dialog that
        // is shown modally.
        DialogWindow::SetModalHook([&](DialogWindow& window) {
            auto& dialog = static_cast<CUpGrade&>(window);
            world.ChooseFiles(dialog, FileKind::kGood, FileKind::kGood);
            SendWindowMessage(&dialog, kWmCommand, CUpGrade::kStartButton);
            // Waiting until the first report is held means the worker is known to be blocked
            // mid-run during the close attempts below.
            QVERIFY(QTest::qWaitFor(
                [&]() {
                    return arrived.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                },
                30000));
            // Escape, close(), cancel and the close button are each tried while the worker is
            // held, and the dialog must still be running modally after all four.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
            SendWindowMessage(&dialog, kWmCommand, CUpGrade::kCancelButton);
            SendWindowMessage(&dialog, kWmCommand, CUpGrade::kCloseButton);
            QVERIFY(dialog.IsRunningModal());
            sink.release.set_value();
            QVERIFY(WaitForWorkers(dialog));
            stateWhenEnded = dialog.State();
            // The first Escape after the workers end is what leaves the modal loop, and RunModal
            // is expected to return kIdOk.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        CUpGrade dialog;
        QCOMPARE(dialog.RunModal(), kIdOk);
        // The hook is cleared so dialogs run modally later in the process are not driven by it.
        DialogWindow::SetModalHook(nullptr);
        QCOMPARE(stateWhenEnded, int(CUpGrade::kFailed));
        QCOMPARE(world.Local().counters.restarts, 1u);
    }
};

}  // namespace ambrel

QTEST_MAIN(ambrel::UpGradeTest)
#include "UpGradeTest.moc"
