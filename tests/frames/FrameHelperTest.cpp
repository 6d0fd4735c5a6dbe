// The real raw-frame helper program, spoken to over its socket pair in a
// private network: what it refuses is never sent, what it forwards is only
// management frames, and a user outside its group learns why nothing works.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FrameMessages.h"
#include "ManagementCapture.h"
#include "TestNetwork.h"

namespace ambrel::frames {
namespace {

// The helper program with the other end of a socket pair as descriptor 3.
class RunningHelper {
public:
    RunningHelper() {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return;
        socket_ = pair[0];
        const int theirs = fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
        close(pair[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, theirs, kHelperSocket);
        std::string path = test::BuiltProgram("ambrel-frames");
        char* argv[] = {path.data(), nullptr};
        char* envp[] = {nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(theirs);
    }
    ~RunningHelper() {
        if (socket_ >= 0)
            close(socket_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    bool Ok() const { return socket_ >= 0 && pid_ > 0; }

    void Write(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(write(socket_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The next message that is not a forwarded frame (those are kept).
    std::optional<Reply> NextReply() {
        for (;;) {
            if (auto body = stream_.Next()) {
                auto reply = ParseReply(*body);
                if (reply && std::holds_alternative<Frame>(*reply)) {
                    frames_.push_back(std::get<Frame>(*reply));
                    continue;
                }
                return reply;
            }
            if (!ReadFor(2000))
                return std::nullopt;
        }
    }
    Reply Call(const Request& request) {
        Write(Encode(request));
        auto reply = NextReply();
        return reply.value_or(Reply{Refused{Reason::Malformed, "no reply"}});
    }
    // Reads whatever comes for `ms`; false when the helper closed the socket.
    bool ReadFor(int ms) {
        pollfd fd{socket_, POLLIN, 0};
        if (poll(&fd, 1, ms) <= 0)
            return true;
        uint8_t buffer[4096];
        const ssize_t got = read(socket_, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        stream_.Append(std::span<const uint8_t>(buffer, static_cast<size_t>(got)));
        return true;
    }
    std::vector<Frame> TakeFrames() {
        ReadFor(100);
        while (auto body = stream_.Next()) {
            auto reply = ParseReply(*body);
            if (reply && std::holds_alternative<Frame>(*reply))
                frames_.push_back(std::get<Frame>(*reply));
        }
        return std::exchange(frames_, {});
    }

private:
    int socket_ = -1;
    pid_t pid_ = -1;
    MessageStream stream_;
    std::vector<Frame> frames_;
};

// Source address of every frame the test makes, so that what the kernel
// itself sends on a new link (IPv6 solicitations) is told apart.
constexpr uint8_t kTestSource[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0xEE};

// A broadcast frame from kTestSource with `marker` at byte 20.
std::vector<uint8_t> EthernetFrame(uint16_t etherType, size_t length, uint8_t marker) {
    std::vector<uint8_t> frame(std::max<size_t>(length, 21), 0);
    std::fill_n(frame.begin(), 6, 0xFF);
    std::copy_n(kTestSource, 6, frame.begin() + 6);
    frame[12] = static_cast<uint8_t>(etherType >> 8);
    frame[13] = static_cast<uint8_t>(etherType);
    frame[20] = marker;
    frame.resize(length);
    return frame;
}

bool FromTheTest(const uint8_t* frame, size_t length) {
    return length > 20 && std::equal(kTestSource, kTestSource + 6, frame + 6);
}

std::vector<uint8_t> WithLength(uint32_t length, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> message;
    for (int shift = 0; shift < 32; shift += 8)
        message.push_back(static_cast<uint8_t>(length >> shift));
    for (uint8_t byte : body)
        message.push_back(byte);
    return message;
}

class FrameHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        AMBREL_REQUIRE_PRIVATE_NETWORK();
        static int counter = 0;
        const int n = counter++;
        adapter_ = "hlp" + std::to_string(n);
        peer_ = "hlpw" + std::to_string(n);
        ASSERT_TRUE(test::CreateVethPair(adapter_, peer_));
        ASSERT_TRUE(test::Run("ip link set " + peer_ + " up"));
        // Everything that reaches the far end of the wire, unfiltered.
        OpenResult wire = OpenManagementCapture(peer_);
        ASSERT_TRUE(wire.handle) << wire.error;
        wire_ = std::move(wire.handle);
        // Started inside the private network, as a program started there is.
        helper_.emplace();
        ASSERT_TRUE(helper_->Ok());
    }

    // Opens the adapter through the helper; returns its handle.
    uint8_t OpenAdapter() {
        Reply devices = helper_->Call(ListDevices{});
        EXPECT_TRUE(std::holds_alternative<Devices>(devices));
        const auto& list = std::get<Devices>(devices).devices;
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const Device& d) { return d.name == adapter_; });
        EXPECT_NE(found, list.end());
        Reply opened = helper_->Call(Open{static_cast<uint8_t>(found - list.begin())});
        EXPECT_TRUE(std::holds_alternative<Opened>(opened));
        return std::holds_alternative<Opened>(opened) ? std::get<Opened>(opened).handle : 0xFF;
    }

    // Markers (byte 20) of the frames that reached the far end.
    std::vector<int> ArrivedAtTheFarEnd() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<int> markers;
        pcap_dispatch(
            wire_.get(), -1,
            [](u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
                if (FromTheTest(bytes, header->caplen))
                    reinterpret_cast<std::vector<int>*>(user)->push_back(bytes[20]);
            },
            reinterpret_cast<u_char*>(&markers));
        return markers;
    }

    std::string adapter_;
    std::string peer_;
    PcapHandlePtr wire_;
    std::optional<RunningHelper> helper_;
};

TEST_F(FrameHelperTest, RefusesWhatItWasNotMadeForAndSendsNothingOfIt) {
    ASSERT_EQ(std::get<HelloReply>(helper_->Call(Hello{kProtocolVersion})).version,
              kProtocolVersion);
    const uint8_t handle = OpenAdapter();

    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        Reason reason;
    };
    const Case cases[] = {
        {"an IPv4 frame", Encode(Request{Send{handle, EthernetFrame(0x0800, 60, 1)}}),
         Reason::EtherType},
        {"a frame of the standard's own EtherType",
         Encode(Request{Send{handle, EthernetFrame(0x887B, 60, 2)}}), Reason::EtherType},
        {"a frame shorter than a header",
         Encode(Request{Send{handle, EthernetFrame(0x88E1, 13, 3)}}), Reason::FrameLength},
        {"a frame longer than Ethernet allows",
         Encode(Request{Send{handle, EthernetFrame(0x88E1, 1515, 4)}}), Reason::FrameLength},
        {"a handle that was never opened", Encode(Request{Send{9, EthernetFrame(0x88E1, 60, 5)}}),
         Reason::UnknownHandle},
        {"a device outside the helper's list", Encode(Request{Open{200}}), Reason::UnknownDevice},
        {"a message of no known kind", WithLength(3, {0x7F, 1, 2}), Reason::Malformed},
        {"a message cut short", WithLength(1, {0x03}), Reason::Malformed},
        {"a message with bytes to spare", WithLength(3, {0x06, handle, 0}), Reason::Malformed},
        {"a send without its handle", WithLength(1, {0x05}), Reason::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        helper_->Write(c.message);
        auto reply = helper_->NextReply();
        ASSERT_TRUE(reply && std::holds_alternative<Refused>(*reply));
        EXPECT_EQ(std::get<Refused>(*reply).reason, c.reason);
        EXPECT_FALSE(std::get<Refused>(*reply).text.empty());
    }
    // The same wire carries a management frame, so nothing above was lost
    // on the way: it was never sent.
    ASSERT_TRUE(
        std::holds_alternative<Done>(helper_->Call(Send{handle, EthernetFrame(0x88E1, 60, 42)})));
    EXPECT_EQ(ArrivedAtTheFarEnd(), std::vector<int>{42});

    // A length that cannot be trusted is refused, and the helper ends.
    helper_->Write(WithLength(0xFFFFFFFF, {0x02}));
    auto reply = helper_->NextReply();
    ASSERT_TRUE(reply && std::holds_alternative<Refused>(*reply));
    bool open = true;
    for (int i = 0; i < 20 && open; ++i)
        open = helper_->ReadFor(100);
    EXPECT_FALSE(open) << "the helper goes on after a broken stream";
}

TEST_F(FrameHelperTest, ForwardsOnlyManagementFramesAsTheyArrive) {
    const uint8_t handle = OpenAdapter();
    for (auto [etherType, marker] : {std::pair<uint16_t, uint8_t>{0x0800, 1},
                                     {0x88E1, 2},
                                     {0x86DD, 3},
                                     {0x887B, 4},
                                     {0x0806, 5}}) {
        auto frame = EthernetFrame(etherType, 60, marker);
        ASSERT_EQ(pcap_sendpacket(wire_.get(), frame.data(), static_cast<int>(frame.size())), 0);
    }
    std::vector<int> markers;
    for (int i = 0; i < 10 && markers.size() < 2; ++i) {
        for (const Frame& frame : helper_->TakeFrames()) {
            EXPECT_EQ(frame.handle, handle);
            if (FromTheTest(frame.bytes.data(), frame.bytes.size()))
                markers.push_back(frame.bytes[20]);
        }
    }
    EXPECT_EQ(markers, (std::vector<int>{2, 4}));
    EXPECT_TRUE(std::holds_alternative<Done>(helper_->Call(Close{handle})));
    EXPECT_TRUE(std::holds_alternative<Refused>(helper_->Call(Close{handle})));
}

// ambrel-cli and the helper copied into a folder of their own, the helper
// installed as the package installs it: root, a group, mode 0750 and the
// raw-frame capability.
class InstalledCopy {
public:
    explicit InstalledCopy(gid_t group) {
        char name[] = "/tmp/ambrel-frames-test-XXXXXX";
        if (mkdtemp(name) == nullptr)
            return;
        folder_ = name;
        chmod(name, 0755);
        namespace fs = std::filesystem;
        fs::copy_file(test::BuiltProgram("ambrel-cli"), folder_ + "/ambrel-cli");
        fs::copy_file(test::BuiltProgram("ambrel-frames"), folder_ + "/ambrel-frames");
        ok_ = chown((folder_ + "/ambrel-frames").c_str(), 0, group) == 0 &&
              chmod((folder_ + "/ambrel-frames").c_str(), 0750) == 0 &&
              test::Run("setcap cap_net_raw+ep " + folder_ + "/ambrel-frames");
    }
    ~InstalledCopy() {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    bool Ok() const { return ok_; }
    // Runs ambrel-cli as nobody, with `group` as its only group or none;
    // returns the exit code, the output in `output`.
    int RunAsNobody(const std::string& arguments, std::optional<gid_t> group,
                    std::string& output) const {
        const std::string groups =
            group ? "--groups " + std::to_string(*group) : std::string("--clear-groups");
        const std::string command = "setpriv --reuid=nobody --regid=nogroup " + groups +
                                    " --inh-caps=-all " + folder_ + "/ambrel-cli " + arguments +
                                    " >" + folder_ + "/out 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(folder_ + "/out");
        output.assign(std::istreambuf_iterator<char>(in), {});
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string folder_;
    bool ok_ = false;
};

TEST(FrameHelperAccessTest, AUserOutsideTheGroupIsToldWhyAndAMemberScansWithoutRoot) {
    AMBREL_REQUIRE_PRIVATE_NETWORK();
    ASSERT_TRUE(test::CreateVethPair("hlpcli0", "hlpsim0"));
    test::PeerHost host;
    ASSERT_TRUE(host.Create("hlpsim0"));
    const std::string network = "/tmp/ambrel-frames-access-" + std::to_string(getpid()) + ".net";
    std::ofstream(network) << "local 02:00:00:00:77:01\nstation 02:00:00:00:77:02\n    rate 90\n";
    ASSERT_TRUE(
        host.Start({test::BuiltProgram("plcsim"), "--interface", "hlpsim0", "--network", network}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // A group of the machine's that nobody is not in stands for the
    // package's group.
    const group* staff = getgrnam("adm");
    ASSERT_NE(staff, nullptr);
    InstalledCopy installed(staff->gr_gid);
    ASSERT_TRUE(installed.Ok());

    std::string output;
    EXPECT_EQ(installed.RunAsNobody("scan --interface hlpcli0", std::nullopt, output), 77);
    EXPECT_NE(output.find("only members of the group powerline may run"), std::string::npos)
        << output;
    EXPECT_NE(output.find("sudo usermod -aG powerline"), std::string::npos) << output;
    // The doctor's verdict names the group too.
    EXPECT_EQ(installed.RunAsNobody("doctor --interface hlpcli0", std::nullopt, output), 1);
    EXPECT_NE(output.find("only members of the group powerline may run"), std::string::npos)
        << output;

    EXPECT_EQ(installed.RunAsNobody("scan --interface hlpcli0", staff->gr_gid, output), 0)
        << output;
    EXPECT_NE(output.find("02:00:00:00:77:02"), std::string::npos) << output;
    std::remove(network.c_str());
}

}  // namespace
}  // namespace ambrel::frames
