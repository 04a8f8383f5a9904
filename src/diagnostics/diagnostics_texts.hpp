#pragma once

// Every text that the debug display and the debug log show, exactly as the user sees it.

#include <string_view>

#include "events/debug_event.hpp"

namespace diagnosticsTexts {

inline constexpr const char* logFileName = "stepwright.log";
inline constexpr std::string_view logFileError = "log file error";

// Two line feeds, then year-month-day hour:minute:second in plain decimal.
inline constexpr const char* runHeaderFormat = "\n\n%d-%d-%d %d:%d:%d\n";

inline constexpr std::string_view deviceListHeading = "Device list\n";
inline constexpr const char* vendorIdFormat = "vendor_id:%d\n";
inline constexpr const char* productIdFormat = "product_id:%d\n";
inline constexpr std::string_view manufacturerLabel = "manufacturer_string:";
inline constexpr std::string_view productLabel = "product_string:";
inline constexpr std::string_view recordEnd = "\n";

// In a raw packet log, between the reports of two connections (autoReconnect): how long the
// run was without a controller, in milliseconds.
inline constexpr const char* noControllerFormat = "NO CONTROLLER FOR %u MS\n";

// In a raw packet log, before a right Joy-Con's report line and its time without a connection;
// the left Joy-Con's lines have no mark.
inline constexpr std::string_view rightControllerMark = "R\t";

// With both Joy-Cons worn, after the text of an event about one leg or controller (the event's
// value, 1 or 2) and before its line feed.
inline constexpr std::string_view leftLegMark = "(L)";
inline constexpr std::string_view rightLegMark = "(R)";

inline constexpr std::string_view enterPrompt = "DEBUG:PRESS ENTER KEY TO CLOSE THIS WINDOW";

// Before a console window of the program's own closes, in Shift_JIS, without a line feed.
inline constexpr std::string_view closingPrompt =
    "Enter\x83L\x81[\x82\xf0\x89\x9f\x82\xb7\x82\xc6\x95\xc2\x82\xb6\x82\xdc\x82\xb7 - press Enter to close";  // Enterキーを押すと閉じます - press Enter to close

// The two texts of one event. The modeChange texts are formats of the new conversion state;
// the others contain no '%'. PROGRAM END has no line feed in either place.
struct EventTexts {
    const char* console;
    const char* log;
};

EventTexts eventTexts(DebugEvent event);

}  // namespace diagnosticsTexts
