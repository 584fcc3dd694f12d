#pragma once
// The raw title as a DAT reader delivers it, and what receives the titles a reader delivers.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/dat/file_details.hpp"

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
