#pragma once
// Importing a system's settings file into the run's settings and options.

#include <string>

#include "modules/config/config.hpp"

// The value of `key` in a settings section (the first single-entry map that has it), or
// `default_value`; a path value is made absolute when `is_path` is set.
std::string get_config_value(const SettingsEntries& config_object, const std::string& key,
                             const std::string& default_value, bool is_path = true);

// Reads config/systems/<search_name>.yaml, when it exists, into the system fields of `config`;
// an overriding "exclusions and options" section changes config.user_input.
void import_system_settings(Config& config, const std::string& search_name);
