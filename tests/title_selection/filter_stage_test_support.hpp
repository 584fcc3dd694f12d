#pragma once
// Shared pieces of the exclusion, filter, include and post-filter tests: a settings record with
// languages, implied languages and user orders, title records built from names through the real
// record constructor, title groups made from them, and a console capture that keeps the stages'
// progress lines (and trace pauses) out of the test log.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/base/regex_engine.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/dat/removes.hpp"
#include "modules/dat/title_data.hpp"
#include "test_support.hpp"
#include "tie_break_test_support.hpp"
#include "title_test_config.hpp"

namespace filter_stage_test {

using Strings = std::vector<std::string>;
using ConsoleCapture = tie_break_test::ConsoleCapture;

// The title-test settings plus the program data's languages with their filters and implied
// languages, and a user region and language order.
inline Config make_config() {
  Config config = title_test::make_config();
  config.languages = {{"English", "En(?:-US|-GB)?"},
                      {"French", "Fr(?:-CA)?"},
                      {"German", "De"},
                      {"Spanish", "Es(?:-XL)?"},
                      {"Italian", "It"},
                      {"Dutch", "Nl"},
                      {"Japanese", "Ja"},
                      {"Swedish", "Sv"},
                      {"Portuguese", "Pt(?:-BR|-PT)?"},
                      {"Russian", "Ru"},
                      {"Korean", "Ko"},
                      {"Chinese", "Zh(?:-Hans|-Hant)?"}};
  title_test::imply_languages(config, {{"USA", "En(?:-US|-GB)?"},
                                       {"Europe", "En(?:-US|-GB)?"},
                                       {"UK", "En(?:-US|-GB)?"},
                                       {"United Kingdom", "En(?:-US|-GB)?"},
                                       {"Japan", "Ja"},
                                       {"France", "Fr(?:-CA)?"},
                                       {"Germany", "De"},
                                       {"Korea", "Ko"},
                                       {"China", "Zh(?:-Hans|-Hant)?"},
                                       {"Brazil", "Pt(?:-BR|-PT)?"}});
  config.region_order_user = {"USA", "Europe", "World", "Japan"};
  config.region_order_languages_user = {"En(?:-US|-GB)?", "Ja"};
  config.language_order_user = {"En(?:-US|-GB)?", "Ja"};
  return config;
}

// A title record built from `name` by the real constructor, with the DAT's `categories`.
inline DatNodePtr title(const Config& config, const std::string& name, const Strings& categories = {},
                        bool numbered = false) {
  return title_test::title(config, name, categories, "2048", "1234abcd", numbered);
}

// Title groups holding `titles`, each under its group name, groups in order of first appearance.
inline TitleGroups groups_of(std::initializer_list<DatNodePtr> titles) {
  TitleGroups groups;
  for (const DatNodePtr& member : titles) groups[member->group_name].insert(member);
  return groups;
}

// The full names of a set, in creation order.
using title_test::names_of;

// Every full name of the groups, group by group.
inline Strings all_names(const TitleGroups& groups) {
  Strings names;
  for (const auto& [key, members] : groups) {
    for (const DatNodePtr& member : members) names.push_back(member->full_name);
  }
  return names;
}

// The names of the Removes sets that hold `record`, in field order.
inline Strings sets_holding(const Removes& removes, const DatNodePtr& record) {
  Strings fields;
  for (const auto& [field, set] : removes.all()) {
    if (set->contains(record)) fields.emplace_back(field);
  }
  return fields;
}

// True when the text holds `part`.
inline bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The built program in a temporary program folder of its own, run on the exclusion fixture DAT
// (14 titles of every kind) with the output going to a fresh folder.
class PocketProgram {
 public:
  PocketProgram() : program_(test_support::make_program_folder(dir_ / "program")) {
    std::filesystem::create_directories(dir_ / "work");
    // The first run only creates the settings files.
    run_command({});
  }

  // Adds quoted `entries` under the section `section` ("exclude", "include", "filters") of the
  // user settings file.
  void add_user_entries(const std::string& section, const Strings& entries) {
    const std::filesystem::path file = dir_ / "program" / "config" / "user-config.yaml";
    std::string lines;
    for (const std::string& entry : entries) lines += "- \"" + entry + "\"\n";
    const Pattern key("(?m)^" + section + ":\\n");
    const std::string text = test_support::read_file(file);
    const auto found = key.search(text);
    ASSERT_TRUE(found) << section;
    test_support::write_file(file, text.substr(0, found->end()) + lines + text.substr(found->end()));
  }

  // Runs the program on the fixture with `options`; returns the result.
  test_support::CommandResult run_command(const Strings& options) {
    std::filesystem::remove_all(output());
    std::vector<std::string> args = {program_.string(), fixture().string(), "--output", output().string()};
    args.insert(args.end(), options.begin(), options.end());
    return test_support::run_command(args, dir_ / "work");
  }

  // The names of the titles written to the output DAT, in file order (empty without one).
  Strings written_titles() const {
    static const Pattern TITLE(R"re(<game name="([^"]*)")re");
    Strings names;
    if (!std::filesystem::is_directory(output())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(output())) {
      if (entry.path().extension() != ".dat") continue;
      const std::string text = test_support::read_file(entry.path());
      for (const RegexMatch& match : TITLE.find_all(text)) names.push_back(match.group(text, 1));
    }
    return names;
  }

  static std::filesystem::path fixture() { return test_support::fixtures_dir() / "exclusions" / "pocket_kinds.dat"; }

 private:
  std::filesystem::path output() const { return dir_ / "out"; }

  test_support::TempDir dir_;
  std::filesystem::path program_;
};

// The console text without its formatting codes.
inline std::string plain_console(const std::string& text) { return test_support::without_escapes(text); }

}  // namespace filter_stage_test
