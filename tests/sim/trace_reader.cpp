#include "sim/trace_reader.hpp"

#include <charconv>
#include <fstream>
#include <sstream>

namespace sim {

std::string TraceLine::named(std::string_view name) const {
    // With the "=" in the prefix, "count" does not match "counter=2". The first matching field
    // wins.
    const std::string prefix = std::string(name) + "=";
    for (const std::string& field : fields)
        if (field.rfind(prefix, 0) == 0) return field.substr(prefix.size());
    return {};
}

std::vector<std::uint8_t> TraceLine::bytes(std::size_t first) const {
    std::vector<std::uint8_t> out;
    // std::stoul throws on a field that is not hex, so `first` must skip the others: for "deliver
    // 3 0a ff" it is 1, giving 0x0a and 0xff.
    for (std::size_t i = first; i < fields.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(std::stoul(fields[i], nullptr, 16)));
    return out;
}

std::vector<TraceLine> Trace::ofKind(std::string_view kind) const {
    std::vector<TraceLine> out;
    for (const TraceLine& line : lines)
        if (line.kind == kind) out.push_back(line);
    return out;
}

std::optional<std::size_t> Trace::find(std::string_view kind, std::size_t from) const {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].kind == kind) return i;
    return std::nullopt;
}

std::optional<std::size_t> Trace::delivery(int index) const {
    const std::string wanted = std::to_string(index);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == "deliver" && !lines[i].fields.empty() && lines[i].fields[0] == wanted) return i;
    return std::nullopt;
}

Trace Trace::ofDevice(std::uint16_t device) const {
    Trace out;
    out.exists = exists;
    for (const TraceLine& line : lines)
        if (line.device == device) out.lines.push_back(line);
    return out;
}

Trace readTrace(const std::filesystem::path& path) {
    Trace trace;
    std::ifstream in(path, std::ios::binary);
    trace.exists = static_cast<bool>(in);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // written in text mode on Windows
        std::istringstream words(line);
        TraceLine parsed;
        words >> parsed.t >> parsed.kind;
        if (parsed.kind.starts_with("@0x")) {
            const std::string& tag = parsed.kind;
            std::from_chars(tag.data() + 3, tag.data() + tag.size(), parsed.device, 16);
            words >> parsed.kind;
        }
        for (std::string word; words >> word;) parsed.fields.push_back(word);
        const std::size_t space = line.find(' ');
        parsed.text = space == std::string::npos ? std::string() : line.substr(space + 1);
        trace.lines.push_back(std::move(parsed));
    }
    return trace;
}

}  // namespace sim
