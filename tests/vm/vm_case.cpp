/*
 * Runs one case from files to results: boot() writes the case directory, passes it with the out
 * directory to the script, and turns the script's status into a scenario, a failure or a skip. It
 * also sets runDir_, on which the file readers and TearDown() depend, so it comes first. After
 * several boots in one test, they see the last one's directory.
 */
#include "vm/vm_case.hpp"

#include <filesystem>
#include <iostream>

#include "support/cannot_run.hpp"
#include "support/process.hpp"
#include "support/temporary_directory.hpp"

namespace vm {

std::optional<sim::Scenario> VmCase::boot(const Boot& boot, const Case& test) {
    runDir_ = boot.runs + "/" + test.name;
    const std::string caseDir = runDir_ + "/case";
    // Files left by an earlier run of the same name would otherwise be read as this run's results.
    std::filesystem::remove_all(runDir_);
    std::filesystem::create_directories(caseDir);
    testSupport::writeFile(caseDir + "/setting.cfg", test.settings);
    testSupport::writeFile(caseDir + "/scenario", testSupport::readFile(test.scenarioPath));
    std::string environment;
    for (const auto& [name, value] : test.environment) environment += name + "=" + value + "\n";
    testSupport::writeFile(caseDir + "/case.env", environment);

    // Parsed before the boot, so a bad scenario fails without starting a VM.
    sim::ScenarioResult parsed = sim::loadScenario(test.scenarioPath);
    if (!parsed.scenario) {
        ADD_FAILURE() << parsed.error;
        return std::nullopt;
    }

    std::vector<std::string> arguments = boot.arguments;
    arguments.push_back(caseDir);
    arguments.push_back(runDir_ + "/out");
    const testSupport::ProcessResult vm = testSupport::runProcess(
        {.program = boot.script, .arguments = arguments, .limit = boot.limit, .outputDirectory = runDir_});
    if (vm.status == partMissing) {
        // Within the lambda, a return in the macro leaves the lambda alone, and this function
        // still returns its own empty value.
        [&] { STEPWRIGHT_CANNOT_RUN_HERE(vm.err); }();
        return std::nullopt;
    }
    if (vm.status != 0) {
        ADD_FAILURE() << "the VM gave no run" << (vm.timedOut ? " in time" : "") << ":\n" << vm.err;
        return std::nullopt;
    }
    return std::move(*parsed.scenario);
}

std::string VmCase::outFile(const std::string& name) const { return testSupport::readFile(outPath(name)); }

std::vector<sim::TraceLine> VmCase::outTrace(const std::string& name) const {
    return sim::readTrace(outPath(name)).lines;
}

void VmCase::TearDown() {
    // An empty runDir_ means the test failed before any boot, with no files to show.
    if (!HasFailure() || runDir_.empty()) return;
    for (const std::string& file : shownOnFailure_)
        std::cout << "---- " << outPath(file) << "\n" << outFile(file) << "\n";
}

}  // namespace vm
