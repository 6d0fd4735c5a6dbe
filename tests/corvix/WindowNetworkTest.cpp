// The window against apsim over a veth pair in a private network namespace:
// the first scan, run while the window is set up, fills the list with the
// simulated access points, and the rescan button scans again.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CorvixLimits.h"
#include "CorvixResourceIds.h"
#include "CorvixWindowTestSupport.h"
#include "InterfaceOverride.h"
#include "ListCommand.h"
#include "OrvikButton.h"
#include "OrvikStatic.h"
#include "ScanTables.h"
#include "ScanTiming.h"
#include "TestNetwork.h"

namespace corvix {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The text that row `row` of the frame shows in its control `control`, read from the widget
// itself, so the checks below compare what is on screen.
QString Shown(CMainFrame& frame, int row, int control) {
    return frame.Row(row)->Text(control)->text();
}

class WindowNetworkTest : public ::testing::Test {
protected:
    // The private network is required first, so a test that stops there leaves `workDir_` empty.
    // The scan tables and timing are reset before any frame exists, because the first scan runs
    // while the window is set up.
    void SetUp() override {
        AMBREL_REQUIRE_PRIVATE_NETWORK();
        ResetScanTables();
        SetScanTiming(ScanTiming{150ms});
        // mkdtemp rewrites the trailing X's in place, so `pattern` then names the new directory.
        char pattern[] = "/tmp/corvix-win-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        workDir_ = pattern;
        UseCorvixResources();
        ambrel::CreateImageCache();
    }
    // The frame is destroyed first, while the peer and the interface override it scanned through
    // still exist. Only then are the globals that SetUp and the test changed put back.
    void TearDown() override {
        frame_.reset();
        peer_.reset();
        ClearInterfaceOverride();
        ResetScanTiming();
        ResetScanTables();
        // The directory is empty when SetUp stopped before mkdtemp, and then there is nothing to
        // remove.
        if (!workDir_.empty())
            fs::remove_all(workDir_);
    }

    // apsim on the far end of a veth pair whose near end is `hostEnd`.
    void StartApsim(const std::string& hostEnd, const std::vector<std::string>& args) {
        ASSERT_TRUE(ambrel::test::CreateVethPair(hostEnd, hostEnd + "p", "192.0.2.1/24"));
        peer_ = std::make_unique<ambrel::test::PeerHost>();
        ASSERT_TRUE(peer_->Create(hostEnd + "p", "192.0.2.2/24"));
        const fs::path ready = workDir_ / "ready";
        std::vector<std::string> argv{ambrel::test::BuiltProgram("apsim"), "--ready-file",
                                      ready.string()};
        // The caller's options follow the ready-file option.
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(peer_->Start(argv));
        // apsim creates the ready file once it is up. Polling every 10 ms for at most 500 rounds
        // allows about 5 s.
        for (int i = 0; i < 500 && !fs::exists(ready); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(fs::exists(ready)) << "apsim did not start";
    }

    fs::path workDir_;
    std::unique_ptr<ambrel::test::PeerHost> peer_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(WindowNetworkTest, FirstScanFillsTheListAndRescanScansAgain) {
    // One named device plus eleven generated ones give the 12 rows checked below. The last
    // generated one shows as "AP-11" in row 11.
    StartApsim("cvxw0", {"--device", "AP-300N,客厅,192.0.2.10,02:1a:2b:3c:4d:5e", "--devices", "11",
                         "--base-ip", "192.0.2.100"});
    // This must be set before the frame is built, since the scan made during setup is the one that
    // fills the list.
    SetInterfaceOverride({"cvxw0"});

    frame_ = test::ShownFrame();
    ASSERT_NE(frame_, nullptr);

    // Twelve rows are more than the list shows at once, which is why the scroll bar must be
    // visible.
    ASSERT_EQ(frame_->RowCount(), 12);
    EXPECT_EQ(test::RowsOnShow(*frame_), test::Range(0, 9));
    EXPECT_TRUE(frame_->ScrollBar()->isVisible());
    EXPECT_EQ(Shown(*frame_, 0, res::kRowName), QStringLiteral("客厅"));
    EXPECT_EQ(Shown(*frame_, 0, res::kRowModel), QStringLiteral("AP-300N"));
    EXPECT_EQ(Shown(*frame_, 0, res::kRowIp), QStringLiteral("192.0.2.10"));
    // The MAC given as 02:1a:2b:3c:4d:5e is shown with hyphens and upper-case hex.
    EXPECT_EQ(Shown(*frame_, 0, res::kRowMac), QStringLiteral("02-1A-2B-3C-4D-5E"));
    EXPECT_EQ(Shown(*frame_, 11, res::kRowName), QStringLiteral("AP-11"));

    ambrel::COrvikButton* rescan = frame_->Button(res::kButtonRescan);
    QTest::mouseClick(rescan, Qt::LeftButton);
    // The button stays disabled for as long as the rescan runs.
    EXPECT_FALSE(rescan->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame_->IsScanning(); }, 10000));
    EXPECT_TRUE(rescan->isEnabled());
    // Rescanning the same twelve devices leaves twelve rows, not twenty-four.
    EXPECT_EQ(frame_->RowCount(), 12);
}

// The list command while another socket holds port 28011, as a scanning
// window does: it says so and fails, and finds the devices once the port is
// free again.
TEST_F(WindowNetworkTest, ListCommandFailsWhenThePortIsInUse) {
    StartApsim("cvxw1", {"--device", "AP-150,Office,192.0.2.11,02:00:00:00:00:0b"});
    const QStringList command{"corvix", "--list", "--interface", "cvxw1"};
    auto run = [&command](std::string& out, std::string& err) {
        // Output goes to temporary files so that both streams can be compared as strings.
        std::FILE* outFile = std::tmpfile();
        std::FILE* errFile = std::tmpfile();
        const int code = RunListCommand(command, outFile, errFile);
        auto read = [](std::FILE* file) {
            std::string text;
            // The write position is at the end after the command has run, so reading has to start
            // over from the beginning.
            std::rewind(file);
            for (int ch; (ch = std::fgetc(file)) != EOF;)
                text += static_cast<char>(ch);
            std::fclose(file);
            return text;
        };
        out = read(outFile);
        err = read(errFile);
        return code;
    };

    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // The port is converted with htons because sockaddr_in holds it in network byte order.
    any.sin_port = htons(kClientPort);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    std::string out, err;
    // Exit code 1 with nothing on standard output; the reason goes to standard error only.
    EXPECT_EQ(run(out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("cannot listen on cvxw1: port 28011 is in use"), std::string::npos) << err;
    ::close(holder);

    // The same command with the port free again succeeds. It prints one tab-separated line per
    // device: name, model, IP and the hyphenated MAC.
    EXPECT_EQ(run(out, err), 0) << err;
    EXPECT_EQ(out, "Office\tAP-150\t192.0.2.11\t02-00-00-00-00-0B\n");
}

}  // namespace
}  // namespace corvix

int main(int argc, char** argv) {
    // Before any thread exists: the namespace is the process's.
    ambrel::test::EnterPrivateNetwork();
    // An existing choice is kept. Otherwise the offscreen platform lets the window be built
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication is built before InitGoogleTest and takes the Qt options out of argc/argv, so
    // gtest parses only what is left.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
