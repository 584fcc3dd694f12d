#pragma once
// A settings record for title-name tests: a pattern table with a realistic set of language codes
// and regions, the file-name characters, and small tag, disc and version-ignore lists.

#include <memory>
#include <string>
#include <vector>

#include "modules/config/config.hpp"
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
  const std::vector<std::string> codes = {"En(?:-US|-GB)?", "Fr(?:-CA)?", "De", "Es(?:-XL)?", "It", "Nl", "Ja",
                                          "Sv",             "Da",         "Pt(?:-BR|-PT)?", "No", "Fi", "Ru", "Pl",
                                          "Ko",             "Zh(?:-Hans|-Hant)?"};
  config.region_order_default = {"USA",   "Europe", "Japan",     "World",     "Germany", "France",
                                 "Asia",  "Korea",  "Australia", "China",     "Italy",   "Spain",
                                 "Taiwan", "UK",    "United Kingdom", "Russia", "Netherlands", "Canada",
                                 "Brazil", "Sweden", "Scandinavia", "Hong Kong"};
  config.regex = std::make_shared<Regex>(language_alternation(codes));
  config.regex->region_order_default =
      std::make_shared<const Pattern>(region_pattern(config.region_order_default));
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

}  // namespace title_test
