// The wait for Enter before a console window of the program's own closes, on a real console:
// the test hands its console to the program and leaves it, so that the program is the only
// process attached, as after a double-click in Explorer. (Wine cannot make a new console
// without a display; wine_run's console on a pseudo-terminal serves.)

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/readable_texts.hpp"
#include "windows/windows_support.hpp"

namespace {

using namespace std::chrono_literals;
using wintest::WorkDirectory;

// A readable text as the console shows it, without its line feed.
std::wstring onScreen(std::string_view utf8) {
    if (utf8.ends_with('\n')) utf8.remove_suffix(1);
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

const std::wstring closingPrompt = onScreen(testSupport::readable::closingPrompt);
const std::wstring notFound = onScreen(testSupport::readable::notFound);

HANDLE openConsole(const wchar_t* name, bool inheritable) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, inheritable ? TRUE : FALSE};
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       OPEN_EXISTING, 0, nullptr);
}

bool shows(const std::vector<std::wstring>& rows, const std::wstring& text) {
    return std::find(rows.begin(), rows.end(), text) != rows.end();
}

// The program on the test's console, with the test gone from it once the program runs (or not). The
// console's handles, kept from before, still read its screen and type on it.
class OwnConsoleRun {
public:
    // Standard input from the console, or from a pipe that the test keeps open and never writes:
    // a read from it would wait for ever.
    enum class Input { console, pipe };

    // shared: the test stays on the console too, as a shell that started the program does.
    enum class Console { own, shared };

    OwnConsoleRun(const char* name, Input input, const std::string& settings = {}, Console console = Console::own)
        : directory_(name) {
        if (!settings.empty()) testSupport::writeFile(directory_.inRun("setting.cfg"), settings);
        output_ = openConsole(L"CONOUT$", true);
        if (input == Input::console) {
            input_ = openConsole(L"CONIN$", true);
        } else {
            SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
            CreatePipe(&input_, &pipeEnd_, &attributes, 0);
            SetHandleInformation(pipeEnd_, HANDLE_FLAG_INHERIT, 0);
        }
        testSupport::ProcessStart start = directory_.startOf(STEPWRIGHT_EXE);
        start.platform.console = output_;
        start.platform.input = input_;
        started_ = process_.start(start);
        if (console == Console::own) FreeConsole();
    }
    ~OwnConsoleRun() {
        for (HANDLE handle : {output_, input_, pipeEnd_})
            if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }

    bool started() const { return started_; }
    testSupport::ChildProcess& process() { return process_; }
    std::vector<std::wstring> screen() const { return wintest::screenRows(output_); }
    // True once the screen's last row is this text, within the time given.
    bool waitForLastRow(const std::wstring& text, std::chrono::milliseconds within) const {
        for (std::chrono::milliseconds waited{0}; waited < within; waited += 50ms) {
            const std::vector<std::wstring> rows = screen();
            if (!rows.empty() && rows.back() == text) return true;
            Sleep(50);
        }
        return false;
    }
    bool pressEnter() const {
        INPUT_RECORD keys[2]{};
        for (int i = 0; i < 2; ++i) {
            keys[i].EventType = KEY_EVENT;
            keys[i].Event.KeyEvent.bKeyDown = i == 0;
            keys[i].Event.KeyEvent.wRepeatCount = 1;
            keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
            keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
        }
        DWORD written = 0;
        return WriteConsoleInputW(input_, keys, 2, &written) && written == 2;
    }

private:
    WorkDirectory directory_;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    HANDLE input_ = nullptr;
    HANDLE pipeEnd_ = nullptr;
    testSupport::ChildProcess process_;  // ended, when still running, before the handles are closed
    bool started_ = false;
};

// A run without a controller takes a second or two under Wine; the limit leaves room for a
// loaded machine.
constexpr std::chrono::milliseconds runTime = 30s;

const char* const needsConsole = "the test needs a console (under Wine: wine_run gives one)";

TEST(WindowClosing, WaitsForEnterAfterTheLastText) {
    ASSERT_NE(GetConsoleOutputCP(), 0u) << needsConsole;
    OwnConsoleRun run("own-console", OwnConsoleRun::Input::console);
    ASSERT_TRUE(run.started()) << run.process().error();
    // The prompt closes the screen, with no line feed after it.
    ASSERT_TRUE(run.waitForLastRow(closingPrompt, runTime))
        << "ended without waiting, status " << (run.process().waitForExit(0ms) ? run.process().status() : -1);
    EXPECT_TRUE(shows(run.screen(), notFound));
    EXPECT_FALSE(run.process().waitForExit(500ms)) << "ended before Enter";

    ASSERT_TRUE(run.pressEnter()) << "error " << GetLastError();
    ASSERT_TRUE(run.process().waitForExit(10s)) << "Enter did not end the wait";
    EXPECT_EQ(run.process().status(), 0);
}

TEST(WindowClosing, DebugDisplayPromptIsTheOnlyWait) {
    ASSERT_NE(GetConsoleOutputCP(), 0u) << needsConsole;
    std::string settings = testSupport::readExistingFile(STEPWRIGHT_EXPECTED_DIR "/setting.cfg").value_or("");
    const std::size_t at = settings.find("debugDisplay = 0");
    ASSERT_NE(at, std::string::npos);
    settings.replace(at, 16, "debugDisplay = 1");
    OwnConsoleRun run("own-console-debug", OwnConsoleRun::Input::console, settings);
    ASSERT_TRUE(run.started()) << run.process().error();
    ASSERT_TRUE(run.waitForLastRow(onScreen(testSupport::readable::enterPrompt), runTime));

    ASSERT_TRUE(run.pressEnter()) << "error " << GetLastError();
    ASSERT_TRUE(run.process().waitForExit(10s)) << "a second wait followed the debug display's";
    EXPECT_EQ(run.process().status(), 0);
}

TEST(WindowClosing, InputFromElsewhereEndsAtOnce) {
    ASSERT_NE(GetConsoleOutputCP(), 0u) << needsConsole;
    OwnConsoleRun run("own-console-pipe", OwnConsoleRun::Input::pipe);
    ASSERT_TRUE(run.started()) << run.process().error();
    ASSERT_TRUE(run.process().waitForExit(runTime)) << "waited although standard input is a pipe";
    EXPECT_EQ(run.process().status(), 0);
}

TEST(WindowClosing, SharedConsoleEndsAtOnce) {
    ASSERT_NE(GetConsoleOutputCP(), 0u) << needsConsole;
    OwnConsoleRun run("shared-console", OwnConsoleRun::Input::console, {}, OwnConsoleRun::Console::shared);
    ASSERT_TRUE(run.started()) << run.process().error();
    ASSERT_TRUE(run.process().waitForExit(runTime)) << "waited on a console that it shares";
    EXPECT_EQ(run.process().status(), 0);
}

// Launches that a scheduler or a launcher may use: a console of the program's own without a
// window (CREATE_NO_WINDOW), which nobody can see or type in, and no console at all
// (DETACHED_PROCESS). Neither waits, the debug display's prompt included, and the log is written.
TEST(WindowClosing, AConsoleThatNobodyCanSeeEndsAtOnce) {
    const struct {
        const char* name;
        DWORD flags;
        bool debugDisplay;
    } cases[] = {{"CREATE_NO_WINDOW", CREATE_NO_WINDOW, false},
                 {"CREATE_NO_WINDOW, debugDisplay 1", CREATE_NO_WINDOW, true},
                 {"DETACHED_PROCESS, debugDisplay 1", DETACHED_PROCESS, true}};
    std::string settings = testSupport::readExistingFile(STEPWRIGHT_EXPECTED_DIR "/setting.cfg").value_or("");
    const std::size_t display = settings.find("debugDisplay = 0"), log = settings.find("debugLog = 0");
    ASSERT_NE(display, std::string::npos);
    ASSERT_NE(log, std::string::npos);
    settings.replace(log, 12, "debugLog = 1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDirectory directory("no-window");
        std::string caseSettings = settings;
        if (c.debugDisplay) caseSettings.replace(display, 16, "debugDisplay = 1");
        testSupport::writeFile(directory.inRun("setting.cfg"), caseSettings);
        testSupport::ProcessStart start = directory.startOf(STEPWRIGHT_EXE);
        start.platform.creationFlags = c.flags;
        start.platform.newConsoleHandles = true;
        testSupport::ChildProcess process;
        ASSERT_TRUE(process.start(start)) << process.error();
        ASSERT_TRUE(process.waitForExit(runTime)) << "waited on a console that nobody can see";
        EXPECT_EQ(process.status(), 0);
        const std::string written = testSupport::readExistingFile(directory.inRun("stepwright.log")).value_or("");
        EXPECT_NE(written.find("Device list\r\n"), std::string::npos) << written;
    }
}

}  // namespace
