#pragma once
// The region and language tags of title names: what they say, and the name without them.
//
// Every operation is free of state and only reads the Config's pattern table, so it may run on
// any number of threads at once. Each thread remembers what the region and language patterns
// find in every tag it has met; that memo only saves work.

#include <string>
#include <string_view>
#include <vector>

struct Config;
class Regex;

class TitleRegions {
 public:
  // With `method` "get": the contents of the name's region tag, "Export" read as "World"; with
  // "remove": the name without its region tag. Empty text when the name has no region tag (or
  // for any other method).
  static std::string regions(std::string_view name, const Config& config, std::string_view method);

  // With `method` "get": the contents of the first language tag; with "remove": the name
  // without its language tags. `tags` are the name's tags in name order; when empty the whole
  // name is searched. Empty text when there is nothing to return.
  static std::string languages(std::string_view name, const std::vector<std::string>& tags, const Config& config,
                               std::string_view method);

  // The name without its region and language tags; the name as given if that leaves nothing.
  static std::string get_region_free_name(std::string_view name, const std::vector<std::string>& tags,
                                          const Config& config);

 private:
  friend class TitleNames;  // its short names take the region-free name with compiled lists at hand
  static std::string regions(std::string_view name, const Regex& regex, std::string_view method);
  static std::string languages(std::string_view name, const std::vector<std::string>& tags, const Regex& regex,
                               std::string_view method);
  static std::string get_region_free_name(std::string_view name, const std::vector<std::string>& tags,
                                          const Regex& regex);
};
