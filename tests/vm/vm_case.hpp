#pragma once

// The one case runner of the real-stack harnesses (tests/vm, tests/windows_vm, tests/desktop):
// a case is written into a directory of its own, a VM script boots it, and what the run left
// is read back from its out directory; a failed case shows the files it left. Each harness
// names its script, its programs and the files worth showing; the case layout, the boot and
// the skip policy are here alone.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/scenario.hpp"
#include "sim/trace_reader.hpp"

namespace vm {

// The VM scripts' status when a part of the VM (qemu, the kernel, busybox, Wine) is missing here.
inline constexpr int partMissing = 77;

// What a case directory holds: setting.cfg, the scenario (a copy of its file) and case.env, one
// NAME=VALUE line each.
struct Case {
    std::string name;          // the run's directory under the harness's runs
    std::string scenarioPath;  // the scenario file
    std::string settings;      // setting.cfg
    std::vector<std::pair<std::string, std::string>> environment{};  // case.env
};

// A harness's VM script, with the programs it is given before the case and out directories.
struct Boot {
    std::string runs;  // where the runs stay, to be read after a failure
    std::string script;
    std::vector<std::string> arguments;
    std::chrono::seconds limit;
};

class VmCase : public testing::Test {
protected:
    // The files of the out directory that a failed case shows, in this order.
    explicit VmCase(std::vector<std::string> shownOnFailure) : shownOnFailure_(std::move(shownOnFailure)) {}

    // Writes the case and boots it. The scenario as read when the VM gave a run; none when it
    // gave none, and then the test has failed or been skipped (cannot_run.hpp) and returns.
    std::optional<sim::Scenario> boot(const Boot& boot, const Case& test);

    // A file that the run left in its out directory; empty when there is none.
    std::string outPath(const std::string& name) const { return runDir_ + "/out/" + name; }
    std::string outFile(const std::string& name) const;
    std::vector<sim::TraceLine> outTrace(const std::string& name) const;

    void TearDown() override;

private:
    std::vector<std::string> shownOnFailure_;
    std::string runDir_;
};

}  // namespace vm
