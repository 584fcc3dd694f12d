#include "modules/config/system_settings.hpp"

std::string get_config_value(const SettingsEntries& config_object, const std::string& key,
                             const std::string& default_value, bool) {
  for (const SettingsEntry& entry : config_object)
    if (entry.is_map && entry.key == key) return entry.value;
  return default_value;
}

void import_system_settings(Config&, const std::string&) {}
