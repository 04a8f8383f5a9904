#pragma once

// The settings file: "setting.cfg" unless the command line names another, and the operations
// that the driver calls.

#include <span>
#include <string>
#include <utility>

#include "settings/settings.hpp"
#include "settings/settings_rewrite.hpp"

// The name of the settings file without --config, resolved against the working directory.
inline constexpr const char* settingsFileName = "setting.cfg";

// The file read, or created from the template when there is none, and parsed. Prints its
// message and ends the process with status 1 on any error; a message that names setting.cfg
// names `file` instead.
Settings loadSettings(const char* file = settingsFileName);

// Where new values are written: the file, the old file kept beside it, and the new file until
// it takes the old one's place.
struct SettingsFilePaths {
    const char* file = settingsFileName;
    const char* backup = "setting.cfg.bak";
    const char* temporary = "setting.cfg.new";
};

// A settings file by its name, and the names of the two files beside it that a save makes:
// FILE.bak and FILE.new. paths() points into this object.
class SettingsFileNames {
public:
    explicit SettingsFileNames(std::string file = settingsFileName)
        : file_(std::move(file)), backup_(file_ + ".bak"), temporary_(file_ + ".new") {}
    const char* file() const { return file_.c_str(); }
    const char* backup() const { return backup_.c_str(); }
    SettingsFilePaths paths() const { return {file_.c_str(), backup_.c_str(), temporary_.c_str()}; }

private:
    std::string file_;
    std::string backup_;
    std::string temporary_;
};

enum class SaveOutcome {
    saved,
    created,     // there was no file: it was made from the template with the values
    unreadable,  // the file exists but cannot be read
    notWritable,  // read back, the file would not give these values (it no longer reads without error)
    backupFailed,
    writeFailed,
};

// The values written into the file as settings_rewrite.hpp says, the file first created from the
// template when there is none. The old file is copied to the backup, the new one written to the
// temporary file and put in the old one's place in one step: whatever fails, the file is the old
// one whole or the new one whole.
SaveOutcome saveSettingsValues(std::span<const SettingsValue> values, const SettingsFilePaths& paths = {});
