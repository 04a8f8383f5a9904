#include "support/readable_texts.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace testSupport {

namespace readable::calibration {

std::string aboutSettingsFile(std::string_view text, std::string_view file) {
    const std::string backup = std::string(file) + ".bak";
    const std::string temporary = std::string(file) + ".new";
    if (text == saved || text == saveDamaged) return filled(text, {file, backup, file, backup});
    if (text == refusedBackup) return filled(text, {backup, backup});
    if (text == refusedNoTemporaryName) return filled(text, {temporary, temporary, temporary});
    return filled(text, {file, file});
}

}  // namespace readable::calibration

std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    auto value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "%v" && value != values.end()) {
            text += *value++;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

#ifdef _WIN32

std::string toShiftJis(std::string_view utf8) {
    // MultiByteToWideChar refuses a length of 0, so empty text has to return before it.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(utf8.size(), L'\0');
    const int wideLength =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), size);
    EXPECT_GT(wideLength, 0) << "not UTF-8: " << utf8;
    std::string out(utf8.size() * 2, '\0');
    BOOL lossy = FALSE;
    // Characters outside the code page would be replaced silently; `lossy` reports that, and the
    // check below fails the test.
    const int length = WideCharToMultiByte(932, 0, wide.data(), wideLength, out.data(), static_cast<int>(out.size()),
                                           nullptr, &lossy);
    EXPECT_TRUE(length > 0 && !lossy) << "not in code page 932: " << utf8;
    out.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return out;
}

#else

std::string toShiftJis(std::string_view utf8) {
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv cannot convert UTF-8 to CP932";
        return {};
    }
    // Shift_JIS takes at most two bytes for what UTF-8 writes in one to four.
    std::string in(utf8), out(utf8.size() * 2, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const bool converted = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    EXPECT_TRUE(converted) << "not convertible to CP932: " << utf8;
    // iconv counts outLeft down as it writes. For 初, three UTF-8 bytes, the buffer has 6 bytes and
    // 4 stay unused, which leaves 2.
    out.resize(out.size() - outLeft);
    return out;
}

#endif

}  // namespace testSupport
