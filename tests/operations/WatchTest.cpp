// ambrel-cli watch against the simulated network, with a station whose rate
// changes from one scan to the next: the lines printed and the Prometheus
// text file, read back as a scraper reads it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "CliFixture.h"

namespace ambrel::test {
namespace {

namespace fs = std::filesystem;

// Samples of a Prometheus text exposition: "name{labels}" to value. Every
// line must be a comment or a well-formed sample.
std::map<std::string, double> ParseExposition(const std::string& text) {
    std::map<std::string, double> samples;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("# HELP ") || line.starts_with("# TYPE "))
            continue;
        // The value follows the last space, so spaces inside label values stay in the series: in
        // name="Living \"room\""} 150 the split falls just before 150.
        const size_t space = line.rfind(' ');
        EXPECT_NE(space, std::string::npos) << line;
        if (space == std::string::npos)
            continue;
        const std::string series = line.substr(0, space);
        const size_t brace = series.find('{');
        // A series with labels must end at its closing brace, so stray text between the labels and
        // the value fails here.
        EXPECT_TRUE(brace == std::string::npos || series.back() == '}') << line;
        // std::stod throws on a value that is not a number, which ends the test; a series seen
        // twice keeps its last value.
        samples[series] = std::stod(line.substr(space + 1));
    }
    return samples;
}

class WatchTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // The local device is second generation and the one station first generation; the
        // station's rate reads 80 at the first scan, then 120, then 150.
        Attach(Device(kLocalMac, kSecondGenerationId));
        auto station = Device(StationMac(1), kFirstGenerationId);
        station.rateMbps = 80;
        station.laterRates = {120, 150};
        Net().AddStation(station);
        // Zero lets these tests ask for a 2-second interval with no minimum in the way;
        // BadValuesAreRefused sets its own minimum.
        environment_.minimumWatchIntervalMs = 0;
        // The window's remembered names, in the start-up folder.
        previous_ = fs::current_path();
        // config.ini is written into dir_ after making it the working directory, and TearDown
        // restores previous_. Its MAC 020000001001 is StationMac(1), and the quotes in the name
        // exercise escaping in labels and JSON.
        fs::current_path(dir_);
        std::ofstream("config.ini") << "[GLOBAL]\ndeviceNum=1\n[Device0]\nName=Living \"room\"\n"
                                       "MAC=020000001001\n";
    }
    void TearDown() override {
        fs::current_path(previous_);
        CliTest::TearDown();
    }
    fs::path previous_;
};

TEST_F(WatchTest, EveryScanPrintsTheStationsAndTheFileShowsTheLastRate) {
    const std::string file = Path("ambrel.prom");
    ASSERT_EQ(Run({"watch", "--count", "3", "--interval", "2", "--textfile", file}), 0)
        << err_.str();
    std::istringstream lines(out_.str());
    std::vector<std::string> rates;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.find("02:00:00:00:10:01  Living \"room\"  "), std::string::npos) << line;
        // The rate part starts after the 7 characters of room" and two spaces, e.g. "80 Mbps
        // answered".
        rates.push_back(line.substr(line.find("room\"  ") + 7));
    }
    EXPECT_EQ(rates, (std::vector<std::string>{"80 Mbps  answered", "120 Mbps  answered",
                                               "150 Mbps  answered"}));
    // Two pauses of two seconds between three scans.
    EXPECT_GE(clock_.SleptMs(), 4000u);

    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto samples = ParseExposition(text);
    const std::string labels = R"({mac="02:00:00:00:10:01",name="Living \"room\""})";
    // The file holds the last scan only: 150, not 80 or 120.
    EXPECT_EQ(samples.at("ambrel_station_rate_mbps" + labels), 150) << text;
    EXPECT_EQ(samples.at("ambrel_station_answered" + labels), 1) << text;
    EXPECT_EQ(samples.at("ambrel_scan_success"), 1);
    EXPECT_EQ(samples.at(R"(ambrel_local_device_info{mac="02:00:00:00:00:01",chip="200B",)"
                         R"(firmware="PLCSIM-FW-1.0.0",network="default"})"),
              1)
        << text;
    // Readable by the exporter; no temporary file left beside it.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".ambrel.prom")) << entry;
}

TEST_F(WatchTest, JsonLinesAndAStopAfterTheCurrentScan) {
    int scans = 0;
    // The stop check answers false the first time and true on every later call; only one scan's
    // line may appear.
    environment_.stopRequested = [&] { return ++scans > 1; };
    ASSERT_EQ(Run({"watch", "--json"}), 0) << err_.str();
    std::istringstream lines(out_.str());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const auto entry = nlohmann::json::parse(line);
    EXPECT_EQ(entry["mac"], "02:00:00:00:10:01");
    EXPECT_EQ(entry["name"], "Living \"room\"");
    EXPECT_EQ(entry["rate"], 80);
    EXPECT_EQ(entry["answered"], true);
    // Timestamps are in UTC, marked by the trailing Z.
    EXPECT_TRUE(entry["time"].get<std::string>().ends_with("Z"));
    EXPECT_FALSE(std::getline(lines, line)) << "a second scan after the stop: " << line;
}

TEST_F(WatchTest, BadValuesAreRefused) {
    // With a 2000 ms minimum, --interval 1.5 and a non-number both give the same message.
    environment_.minimumWatchIntervalMs = 2000;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"watch", "--interval", "1.5"}, "at least 2"},
        {{"watch", "--interval", "ten"}, "at least 2"},
        {{"watch", "--count", "0"}, "at least 1"},
        {{"watch", "--count", "-3"}, "at least 1"},
        {{"scan", "--textfile", "x"}, "go with watch only"},
        {{"doctor", "--count", "3"}, "go with watch only"},
    };
    for (const Case& c : cases) {
        // The third argument names each case, e.g. 1.5 or x.
        SCOPED_TRACE(c.args[2]);
        // Exit code 2 marks a refused command line, and err_ must name the rule broken.
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    }
}

}  // namespace
}  // namespace ambrel::test
