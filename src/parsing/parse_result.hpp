#pragma once

// The one shape of a parse that can fail: the value read, or a message that says what is wrong
// and, for a text read line by line, the line at fault. The settings file, the raw packet log
// and the replay's command line are all read into it.

#include <cstddef>
#include <string>
#include <utility>

template <typename Value>
struct ParseResult {
    bool ok = false;
    Value value{};         // when ok
    std::string message;   // when not ok: what is wrong, as its reader words it
    std::size_t line = 0;  // when not ok: the 1-based line at fault; 0 where the input has no lines

    static ParseResult success(Value value) { return {true, std::move(value), {}, 0}; }
    static ParseResult failure(std::string message, std::size_t line = 0) {
        return {false, Value{}, std::move(message), line};
    }
};
