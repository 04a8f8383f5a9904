// saveSettingsValues: new values written into "setting.cfg", the old file kept.

#include <cstdio>
#include <string>

#include "platform/platform.hpp"
#include "platform/text_file.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_template.hpp"

namespace {

// The default file in its on-disk form, so that rewriteSettings can treat it like bytes read from
// an existing file.
std::vector<std::uint8_t> templateOnDisk() {
    std::string text;
    for (std::string_view write : settingsTemplate) text += write;
    return platform::toDiskLineEnds(text);
}

}  // namespace

SaveOutcome saveSettingsValues(std::span<const SettingsValue> values, const SettingsFilePaths& paths) {
    platform::TextFileContent old = platform::readDiskFile(paths.file);
    const bool existed = old.status == platform::ReadStatus::ok;
    // Must come before the template is filled in: an unreadable file would otherwise count as
    // missing and be replaced by defaults.
    if (old.status == platform::ReadStatus::unreadable) return SaveOutcome::unreadable;
    if (!existed) old.bytes = templateOnDisk();
    const std::optional<std::vector<std::uint8_t>> rewritten = rewriteSettings(old.bytes, values);
    if (!rewritten) return SaveOutcome::notWritable;
    // Backs up the bytes as read, before anything replaces them; with no earlier file, old.bytes
    // is only the template.
    if (existed && !platform::writeDiskFile(paths.backup, old.bytes)) return SaveOutcome::backupFailed;
    // The new bytes go to the temporary file first, so a write that fails partway does not hit
    // paths.file itself.
    if (!platform::writeDiskFile(paths.temporary, *rewritten) || !platform::replaceFile(paths.temporary, paths.file)) {
        std::remove(paths.temporary);
        return SaveOutcome::writeFailed;
    }
    return existed ? SaveOutcome::saved : SaveOutcome::created;
}
