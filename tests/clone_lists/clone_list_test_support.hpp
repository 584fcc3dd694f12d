#pragma once
// Helpers of the clone list, data file and system settings tests: answers fed to standard
// input, a temporary working folder, and small title records with their lookup indexes.

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "modules/dat/dat_node.hpp"
#include "modules/quick_lookup.hpp"
#include "title_test_config.hpp"

namespace clone_list_test {

// Feeds `input` to std::cin while it lives; the end of the text is the end of input.
class StdinFeed {
 public:
  explicit StdinFeed(const std::string& input) : stream_(input), saved_(std::cin.rdbuf(stream_.rdbuf())) {
    std::cin.clear();
  }
  ~StdinFeed() {
    std::cin.rdbuf(saved_);
    std::cin.clear();
  }
  StdinFeed(const StdinFeed&) = delete;
  StdinFeed& operator=(const StdinFeed&) = delete;

 private:
  std::istringstream stream_;
  std::streambuf* saved_;
};

// Makes `folder` the working folder while it lives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(saved_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

// A ROM with its name and CRC, and optionally the other digests (all lower case, as title
// records hold them).
inline FileDetails rom(std::string name, std::string crc, std::string md5 = "", std::string sha1 = "",
                       std::string sha256 = "") {
  FileDetails file;
  file.set(FileDetails::NAME, std::move(name));
  file.set(FileDetails::CRC, std::move(crc));
  file.set(FileDetails::MD5, std::move(md5));
  file.set(FileDetails::SHA1, std::move(sha1));
  file.set(FileDetails::SHA256, std::move(sha256));
  file.set(FileDetails::TYPE, "rom");
  return file;
}

// A title record with its names and ROMs; the group name is the short name.
inline DatNodePtr title(const std::string& full_name, const std::string& short_name,
                        const std::string& region_free_name, std::vector<FileDetails> roms = {}) {
  DatNodePtr node = make_dat_node();
  node->full_name = full_name;
  node->short_name = short_name;
  node->group_name = short_name;
  node->region_free_name = region_free_name;
  node->roms = std::move(roms);
  return node;
}

// Title groups holding `titles`, each in the group of its group name.
inline TitleGroups groups_of(const std::vector<DatNodePtr>& titles) {
  TitleGroups groups;
  for (const DatNodePtr& node : titles) groups[node->group_name].insert(node);
  return groups;
}

// The full names of a set, in the set's order.
using title_test::names_of;

// Console text with its wrapping undone: every line break and the indent after it become one
// space, so that messages can be searched whatever their length.
inline std::string flat(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      out += text[i];
      continue;
    }
    while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\n')) ++i;
    out += ' ';
  }
  return out;
}

// The number of times `needle` occurs in `text`.
inline std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

}  // namespace clone_list_test
