#pragma once
// A settings record for title-name tests: a pattern table with a realistic set of language codes
// and regions, the file-name characters, and small tag, disc and version-ignore lists.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/dat/title_data.hpp"
#include "modules/regex_table.hpp"

namespace title_test {

// The language alternation: every code, every ordered pair joined by "\+", then "En\+En\+En".
inline std::string language_alternation(const std::vector<std::string>& codes) {
  std::string joined;
  auto add = [&](const std::string& part) { joined += (joined.empty() ? "" : "|") + part; };
  for (const auto& code : codes) add(code);
  for (const auto& first : codes) {
    for (const auto& second : codes) add(first + R"(\+)" + second);
  }
  add(R"(En\+En\+En)");
  return joined;
}

// The region-tag pattern text for a region order, "Export" last.
inline std::string region_pattern(const std::vector<std::string>& regions) {
  std::string names;
  for (const auto& region : regions) names += region + "|";
  return R"(\((?:\w*,\s)*(?:)" + names + R"(Export)(?:,\s\w*)*\))";
}

inline Config make_config() {
  Config config;
  const std::vector<std::string> codes = {"En(?:-US|-GB)?",
                                          "Fr(?:-CA)?",
                                          "De",
                                          "Es(?:-XL)?",
                                          "It",
                                          "Nl",
                                          "Ja",
                                          "Sv",
                                          "Da",
                                          "Pt(?:-BR|-PT)?",
                                          "No",
                                          "Fi",
                                          "Ru",
                                          "Pl",
                                          "Ko",
                                          "Zh(?:-Hans|-Hant)?"};
  config.region_order_default = {"USA",    "Europe", "Japan",          "World",    "Germany",     "France",
                                 "Asia",   "Korea",  "Australia",      "China",    "Italy",       "Spain",
                                 "Taiwan", "UK",     "United Kingdom", "Russia",   "Netherlands", "Canada",
                                 "Brazil", "Sweden", "Scandinavia",    "Hong Kong"};
  config.regex = std::make_shared<Regex>(language_alternation(codes));
  config.regex->region_order_default = std::make_shared<const Pattern>(region_pattern(config.region_order_default));
  config.sanitized_characters = {":", "\\", "/", "<", ">", "\"", "|", "?", "*"};
  config.tags_ignore = {{R"(\((?:Wii U |Wii )?Virtual Console\))", "regex"},
                        {"(SGB Enhanced)", "string"},
                        {"(Evercade)", "string"},
                        {"(Limited Edition)", "string"},
                        {"(Club Nintendo)", "unknown-kind"}};
  config.tags_disc_rename = {{"(Disk 1)", "(Disc A)"}, {"(Disc A)", "(Disc 1)"}, {"(Disk 2)", "(Disc 2)"}};
  config.version_ignore = {R"(^Tetris Version 2)", "Sound Version"};
  return config;
}

// Gives each region of `implied` its language code as its language filter and implied language;
// every other default region gets an empty filter.
inline void imply_languages(Config& config, const std::vector<std::pair<std::string, std::string>>& implied) {
  for (const std::string& region : config.region_order_default) config.languages_filter[region] = {};
  for (const auto& [region, code] : implied) {
    config.languages_filter[region] = {code};
    config.languages_implied[region] = {Config::cut_language_code(code)};
  }
}

// Adds the tags of the four edition lists to the ignored tags, as the program data lists them.
inline void ignore_edition_tags(Config& config) {
  for (const auto* list : {&config.tags_budget_editions, &config.tags_promote_editions, &config.tags_demote_editions,
                           &config.tags_modern_editions})
    config.tags_ignore.insert(config.tags_ignore.end(), list->begin(), list->end());
}

// A title record built from `name` by the real constructor: one ROM `name`.bin of `size` bytes
// with `crc`, the DAT's `categories`, no metadata; `numbered` marks the DAT as numbered.
inline DatNodePtr title(const Config& config, const std::string& name, const std::vector<std::string>& categories = {},
                        const std::string& size = "1024", const std::string& crc = "0badf00d", bool numbered = false) {
  TitleData raw;
  raw.name = name;
  raw.description = name;
  FileDetails file;
  file.set(FileDetails::NAME, name + ".bin");
  file.set(FileDetails::SIZE, size);
  file.set(FileDetails::CRC, crc);
  file.set(FileDetails::TYPE, "rom");
  raw.files = {file};
  for (const std::string& category : categories) raw.categories.insert(category);
  Dat dat;
  dat.numbered = numbered;
  return std::make_shared<DatNode>(DatNode(config, dat, MetadataMap{}, std::move(raw)));
}

// The full names of a set, in its order (creation order).
inline std::vector<std::string> names_of(const TitleSet& set) {
  std::vector<std::string> names;
  for (const DatNodePtr& member : set) names.push_back(member->full_name);
  return names;
}

// One settings record of make_config, made once and shared by the tests that only read it.
inline const Config& shared_config() {
  static const Config shared = make_config();
  return shared;
}

// The tags of a name as the title record forms them: the pieces after each " (", "(" put back.
inline std::vector<std::string> tags_of(const std::string& name) {
  std::vector<std::string> tags;
  std::size_t start = name.find(" (");
  while (start != std::string::npos) {
    std::size_t next = name.find(" (", start + 2);
    std::string tag = name.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    start = next;
  }
  return tags;
}

}  // namespace title_test
