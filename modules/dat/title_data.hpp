#pragma once
// The raw title as a DAT reader delivers it, the record of one ROM or disk file, and what receives
// the titles a reader delivers.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One ROM or disk file of a title. Every value is text as written in the DAT; a value the DAT
// does not give is empty text. The title record completes and lower-cases it later.
struct FileDetails {
  std::string name;
  std::string size;
  std::string crc;
  std::string md5;
  std::string sha1;
  std::string sha256;
  std::string type;  // "rom" or "disk"
  std::string mia;
  std::string header;

  // The nine keys in the order the title record completes them.
  static constexpr std::string_view KEYS[] = {"name", "crc", "header", "mia", "md5", "sha1", "sha256", "size", "type"};

  // The value of `key` (one of KEYS); null for an unknown key.
  std::string* field(std::string_view key) {
    if (key == "name") return &name;
    if (key == "size") return &size;
    if (key == "crc") return &crc;
    if (key == "md5") return &md5;
    if (key == "sha1") return &sha1;
    if (key == "sha256") return &sha256;
    if (key == "type") return &type;
    if (key == "mia") return &mia;
    if (key == "header") return &header;
    return nullptr;
  }
  const std::string* field(std::string_view key) const { return const_cast<FileDetails*>(this)->field(key); }

  bool operator==(const FileDetails&) const = default;
};

// Attributes of an element in document order.
using TagAttribs = std::vector<std::pair<std::string, std::string>>;

// One title as the DAT file describes it, before any derived field is worked out.
struct TitleData {
  std::string name;
  std::set<std::string> categories;
  std::string description;
  std::string tag_name = "game";  // the title element's name, "game" or "machine"
  TagAttribs tag_attribs;         // other attributes of the title element
  std::vector<FileDetails> files;
  std::vector<std::string> unrecognized_children;  // other child elements as ASCII XML text

  // Every field the same (the name first: it tells almost every pair apart at once). The records
  // built of equal titles are equal but for their sequence numbers.
  bool operator==(const TitleData&) const = default;
};

// Receives the titles a reader delivers, one at a time, in document order.
using TitleSink = std::function<void(TitleData&&)>;
