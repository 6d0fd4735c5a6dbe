// The memory of ambrel-cli watch over a long run: 1000 scans against the
// plcsim program on a veth pair, one right after the other (the interval
// minimum is lowered for the measurement), with the Prometheus text file
// rewritten after every scan; the resident set size is printed after 1, 10,
// 100 and 1000 scans. Run as root: it makes its own network namespaces.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "CliCommands.h"
#include "DeviceModel.h"
#include "PcapBackend.h"
#include "TestNetwork.h"

namespace {

using namespace ambrel;

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace

int main() {
    if (auto reason = test::EnterPrivateNetwork()) {
        std::fprintf(stderr, "watch_bench: %s\n", reason->c_str());
        return 1;
    }
    const std::string networkFile = "/tmp/ambrel-watch-bench.net";
    std::ofstream(networkFile) << "local 00:B0:52:20:00:01\n    id 0x21\n"
                                  "station 00:B0:52:20:00:02\n    rate 80 90 100 110 120\n"
                                  "station 00:B0:52:20:00:03\n    rate 40\n";
    test::PeerHost simulator;
    if (!test::CreateVethPair("watch0", "watch0p") || !simulator.Create("watch0p") ||
        !simulator.Start({test::BuiltProgram("plcsim"), "--interface", "watch0p", "--network",
                          networkFile, "--log", "/dev/null"})) {
        std::fprintf(stderr, "watch_bench: cannot set up the simulated network\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    constexpr int kScans = 1000;
    CliEnvironment environment;
    environment.backend = &PcapCaptureBackend();
    environment.namedInterfaces = {"watch0"};
    environment.minimumWatchIntervalMs = 0;
    int scans = 0;
    size_t printed = 0;
    std::ostringstream out;
    std::ostringstream err;
    const long before = ResidentKiB();
    // Asked after every scan and before every pause; each scan prints one
    // line per station, two here.
    environment.stopRequested = [&] {
        const std::string text = out.str();
        out.str("");
        printed += text.size();
        const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        for (int i = 0; i < lines / 2; ++i) {
            ++scans;
            if (scans == 1 || scans == 10 || scans == 100 || scans == kScans)
                std::printf("after %4d scans: RSS %ld KiB\n", scans, ResidentKiB());
        }
        return false;
    };
    std::printf("before the first scan: RSS %ld KiB\n", before);
    const std::string textfile = "/tmp/ambrel-watch-bench.prom";
    const int code = RunCli(
        {"watch", "--interval", "0", "--count", std::to_string(kScans), "--textfile", textfile},
        out, err, environment);
    std::printf("watch ended with %d after %d scans; %zu bytes of output\n", code, scans, printed);
    std::remove(networkFile.c_str());
    std::remove(textfile.c_str());
    return code;
}
