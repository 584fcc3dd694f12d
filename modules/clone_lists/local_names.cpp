/*
 * Localization codes are turned into lower-cased language names in order of preference, and the
 * first of them that has a text in the entry's localNames object supplies the title's local name.
 * The tags of the full name are carried over, so the local name keeps the same regions and other
 * details.
 */
#include "modules/clone_lists/local_names.hpp"

#include "modules/base/console.hpp"
#include "modules/base/text.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/trace_tools.hpp"

namespace {

// The code patterns of the effective localization order.
std::vector<std::string> localization_codes(const Config& config) {
  if (config.system_localization_order_user.empty()) return config.localization_order_user;
  // A system order without the override marker does not stand in for the user's: no codes.
  if (!has_override_marker(config.system_localization_order_user)) return {};
  return entry_texts(config.system_localization_order_user);
}

}  // namespace

std::vector<std::string> local_name_languages(const Config& config) {
  std::vector<std::string> names;
  for (const std::string& code : localization_codes(config)) {
    // The code is compared with the language's pattern as plain text, and the first language with
    // that pattern wins, so each code yields at most one name.
    for (const auto& [name, pattern] : config.languages) {
      if (pattern == code) {
        names.push_back(Text::lower(name));
        break;
      }
    }
  }
  return names;
}

void clone_list_local_names(const CloneListJson& variant_title, DatNode& new_title, const Config& config,
                            bool report_on_match) {
  const CloneListJson* local_names = CloneListData::member(variant_title, "localNames");
  if (local_names == nullptr || !local_names->is_object() || local_names->empty()) return;

  for (const std::string& language : local_name_languages(config)) {
    // The names are lower-cased, so a key such as "German" is not found while "german" is. A value
    // that is not text counts as absent, and the next language is tried.
    const std::optional<std::string> local_name = CloneListData::text(*local_names, language);
    if (!local_name) continue;
    // The search includes the space, so it is kept in the copied part: "Game (Europe) (En)" with
    // the local name "Spiel" gives "Spiel (Europe) (En)". A full name without tags leaves the
    // local name bare.
    const std::size_t tags = new_title.full_name.find(" (");
    new_title.local_name = *local_name;
    if (tags != std::string::npos) new_title.local_name.edit() += new_title.full_name.substr(tags);
    break;
  }

  if (report_on_match) {
    TraceTools::trace_title("REF0111");
    eprint("  New name: " + new_title.local_name.get(), PrintOptions{.wrap = false});
    eprint("  Old name: " + new_title.full_name, PrintOptions{.wrap = false, .level = "disabled", .pause = true});
  }
}
