#pragma once

// ambrel-cli run in-process against the simulated network of
// OperationsTest, with a folder of its own for files.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "OperationsFixture.h"

namespace ambrel::test {

class CliTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("ambrel-cli-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        environment_.backend = &backend_;
        environment_.namedInterfaces = {"eth0"};
        // Backups of device blocks go into the test's folder.
        setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(dir_);
        OperationsTest::TearDown();
    }
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        ResetDeviceModel();  // every run is a new process
        return RunCli(args, out_, err_, environment_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    CliEnvironment environment_;
    std::ostringstream out_;
    std::ostringstream err_;
    std::filesystem::path dir_;
};

}  // namespace ambrel::test
