// stepwright.exe on the Windows API: the run without a controller, a settings error, and what
// a console window shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "windows/windows_process.hpp"

namespace {

using wintest::WorkDirectory;

// Everything after the banner of a run that finds no controller, as a redirected standard
// output holds it: Shift_JIS bytes, every line feed as CR LF (the C library's text mode).
const std::string noControllerText =
    "\x8f\x89\x8a\xfa\x89\xbb\x92\x86 - Now initializing"  // 初期化中 - Now initializing
    "\r\x8f\x89\x8a\xfa\x89\xbb\x8a\xae\x97\xb9\x81I - initialize complete!\r\n\r\n"  // \r初期化完了！ - ...
    "Japanese:\r\n"
    // Joy-Con(L)をホルスターに挿入し、足に装着してください。
    "Joy-Con(L)\x82\xf0\x83z\x83\x8b\x83X\x83^\x81[\x82\xc9\x91}\x93\xfc\x82\xb5\x81"
    "A\x91\xab\x82\xc9\x91\x95\x92\x85\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B\r\n"
    // 変換を開始するにはJoy-Con(L)のSLボタンを押してください(押し間違い防止のため、長めに押してください)。
    "\x95\xcf\x8a\xb7\x82\xf0\x8aJ\x8en\x82\xb7\x82\xe9\x82\xc9\x82\xcdJoy-Con(L)\x82\xccSL\x83{\x83^\x83\x93"
    "\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2(\x89\x9f\x82\xb5\x8a\xd4\x88\xe1\x82\xa2"
    "\x96h\x8e~\x82\xcc\x82\xbd\x82\xdf\x81"
    "A\x92\xb7\x82\xdf\x82\xc9\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2)\x81"
    "B\r\n"
    // もう一度押すと変換を停止します。
    "\x82\xe0\x82\xa4\x88\xea\x93x\x89\x9f\x82\xb7\x82\xc6\x95\xcf\x8a\xb7\x82\xf0\x92\xe2\x8e~\x82\xb5\x82\xdc"
    "\x82\xb7\x81"
    "B\r\n"
    // SRボタンを押すと変換を停止してプログラムを終了します。
    "SR\x83{\x83^\x83\x93\x82\xf0\x89\x9f\x82\xb7\x82\xc6\x95\xcf\x8a\xb7\x82\xf0\x92\xe2\x8e~\x82\xb5\x82\xc4"
    "\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xf0\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81"
    "B\r\n"
    "\r\n"
    "English:\r\n"
    "Insert Joy-Con(L) to holster, wear it to leg.\r\n"
    "Press SL button of Joy-Con(L) to convert start(press for a while to prevent mistouch).\r\n"
    "Press SL button again to stop the convert.\r\n"
    "Press SR button to stop convert and this program.\r\n\r\n"
    // Joy-Con(L)が見つかりません - Joy-Con(L) not found
    "Joy-Con(L)\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1 - Joy-Con(L) not found\r\n";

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
    const wintest::Finished run = wintest::runToEnd(wintest::launchIn(STEPWRIGHT_EXE, directory));

    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(afterBanner(run.output), noControllerText);
    EXPECT_EQ(run.errors, "");
    // The template as the Linux build writes it: 606 bytes, CR LF line ends.
    const auto expected = wintest::readFile(STEPWRIGHT_EXPECTED_DIR "/setting.cfg");
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(expected->size(), 606u);
    EXPECT_EQ(wintest::readFile(directory.inRun("setting.cfg")), expected);
    EXPECT_EQ(directory.runFiles(), std::vector<std::string>{"setting.cfg"});
}

TEST(WindowsProgram, SettingsErrorEndsWithItsMessageAndStatusOne) {
    WorkDirectory directory("bad-settings");
    const std::string settings = "upArrowMode = 0\r\nprsKeyTime = 1000\r\ndebugDisplay = 5\r\n";
    wintest::writeFile(directory.inRun("setting.cfg"), settings);
    const wintest::Finished run = wintest::runToEnd(wintest::launchIn(STEPWRIGHT_EXE, directory));

    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(afterBanner(run.output), "setting.cfg: Incorrect debugDisplay value.\r\n");
    EXPECT_EQ(wintest::readFile(directory.inRun("setting.cfg")), settings) << "the file is never rewritten";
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
    wintest::Launch launch = wintest::launchIn(STEPWRIGHT_EXE, directory);
    launch.console = screen;
    const wintest::Finished run = wintest::runToEnd(launch);
    const std::vector<std::wstring> rows = wintest::screenRows(screen);
    CloseHandle(screen);

    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u);
    const auto shows = [&rows](const std::wstring& text) {
        return std::find(rows.begin(), rows.end(), text) != rows.end();
    };
    EXPECT_TRUE(shows(L"\x521d\x671f\x5316\x5b8c\x4e86\xff01 - initialize complete!"));  // 初期化完了！
    EXPECT_TRUE(shows(L"Joy-Con(L)\x3092\x30db\x30eb\x30b9\x30bf\x30fc\x306b\x633f\x5165\x3057\x3001\x8db3\x306b"
                      L"\x88c5\x7740\x3057\x3066\x304f\x3060\x3055\x3044\x3002"));  // をホルスターに挿入し、...
    EXPECT_TRUE(shows(L"Joy-Con(L)\x304c\x898b\x3064\x304b\x308a\x307e\x305b\x3093 - Joy-Con(L) not found"));
    EXPECT_TRUE(shows(L"+----------------------+"));
    EXPECT_EQ(GetConsoleOutputCP(), codePageBefore);
}

}  // namespace
