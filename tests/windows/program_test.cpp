// stepwright.exe on the Windows API: the run without a controller, a settings error, and what
// a console window shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/readable_texts.hpp"
#include "windows/windows_support.hpp"

namespace {

using wintest::withCrLf;
using wintest::WorkDirectory;

namespace readable = testSupport::readable;

// Everything after the banner of a run that finds no controller, as a redirected standard
// output holds it: Shift_JIS bytes, every line feed as CR LF.
std::string noControllerText() {
    std::string text = std::string(readable::initializing) + std::string(readable::initializeComplete);
    for (std::string_view line : readable::instructions) text += line;
    text += readable::notFound;
    return withCrLf(testSupport::toShiftJis(text));
}

// A text as a console row shows it: UTF-16, without the carriage return before it and the line
// feeds after it.
std::wstring consoleRow(std::string_view utf8) {
    while (utf8.starts_with('\r')) utf8.remove_prefix(1);
    while (utf8.ends_with('\n')) utf8.remove_suffix(1);
    std::wstring wide(utf8.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                           wide.data(), static_cast<int>(wide.size()));
    EXPECT_GT(length, 0) << utf8;
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return wide;
}

const std::string bannerFrame = "+----------------------+\r\n";

// The five banner texts: the frame, three framed lines of which one gives the version, the
// frame and an empty line. Returns what follows the banner.
std::string afterBanner(const std::string& output) {
    std::size_t at = 0;
    std::string versionLine;
    for (int line = 0; line < 5; ++line) {
        const std::size_t end = output.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the banner ends early: " << output;
            return {};
        }
        const std::string text = output.substr(at, end + 2 - at);
        if (line == 0 || line == 4) {
            EXPECT_EQ(text, bannerFrame) << "banner line " << line + 1;
        } else {
            EXPECT_EQ(text.size(), bannerFrame.size()) << text;
            EXPECT_TRUE(text.starts_with("|") && text.ends_with("|\r\n")) << text;
            if (text.find("v" STEPWRIGHT_VERSION_TEXT " ") != std::string::npos) versionLine = text;
        }
        at = end + 2;
    }
    EXPECT_FALSE(versionLine.empty()) << "no banner line gives v" STEPWRIGHT_VERSION_TEXT;
    EXPECT_EQ(output.substr(at, 2), "\r\n") << "an empty line closes the banner";
    return output.substr(at + 2);
}

TEST(WindowsProgram, RunWithoutControllerPrintsTheTextsAndCreatesTheTemplate) {
    WorkDirectory directory("no-controller");
    const testSupport::ProcessResult run = testSupport::runProcess(directory.runOf(STEPWRIGHT_EXE));

    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(afterBanner(run.out), noControllerText());
    EXPECT_EQ(run.err, "");
    // The template as the Linux build writes it: 606 bytes, CR LF line ends.
    const auto expected = testSupport::readExistingFile(STEPWRIGHT_EXPECTED_DIR "/setting.cfg");
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(expected->size(), 606u);
    EXPECT_EQ(testSupport::readExistingFile(directory.inRun("setting.cfg")), expected);
    EXPECT_EQ(directory.runFiles(), std::vector<std::string>{"setting.cfg"});
}

TEST(WindowsProgram, SettingsErrorEndsWithItsMessageAndStatusOne) {
    WorkDirectory directory("bad-settings");
    const std::string settings = "upArrowMode = 0\r\nprsKeyTime = 1000\r\ndebugDisplay = 5\r\n";
    testSupport::writeFile(directory.inRun("setting.cfg"), settings);
    const testSupport::ProcessResult run = testSupport::runProcess(directory.runOf(STEPWRIGHT_EXE));

    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(afterBanner(run.out), "setting.cfg: Incorrect debugDisplay value.\r\n");
    EXPECT_EQ(testSupport::readExistingFile(directory.inRun("setting.cfg")), settings) << "the file is never rewritten";
    EXPECT_EQ(directory.runFiles(), std::vector<std::string>{"setting.cfg"});
}

// On a console window the Japanese texts show as Japanese (code page 932), the completion
// text covers the progress text, and the console gets its own code page back at the end.
TEST(WindowsProgram, ConsoleWindowShowsTheJapaneseTexts) {
    const UINT codePageBefore = GetConsoleOutputCP();
    ASSERT_NE(codePageBefore, 0u) << "the test needs a console (under Wine: wine_run gives one)";
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    const HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    &attributes, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE) << "CreateConsoleScreenBuffer failed, error " << GetLastError();
    WorkDirectory directory("console");
    testSupport::ProcessRun launch = directory.runOf(STEPWRIGHT_EXE);
    launch.platform.console = screen;
    const testSupport::ProcessResult run = testSupport::runProcess(launch);
    const std::vector<std::wstring> rows = wintest::screenRows(screen);
    CloseHandle(screen);

    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0);
    const auto shows = [&rows](const std::wstring& text) {
        return std::find(rows.begin(), rows.end(), text) != rows.end();
    };
    EXPECT_TRUE(shows(consoleRow(readable::initializeComplete)));
    EXPECT_TRUE(shows(consoleRow(readable::instructions[1])));
    EXPECT_TRUE(shows(consoleRow(readable::notFound)));
    EXPECT_TRUE(shows(L"+----------------------+"));
    EXPECT_EQ(GetConsoleOutputCP(), codePageBefore);
}

}  // namespace
