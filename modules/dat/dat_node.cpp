#include "modules/dat/dat_node.hpp"

#include <stdexcept>

#include "modules/regex_engine.hpp"
#include "modules/text.hpp"
#include "modules/utils.hpp"

namespace {

std::atomic<uint64_t> sequence_counter{1};

}  // namespace

std::string& FileDetails::at(std::string_view key) {
  return const_cast<std::string&>(static_cast<const FileDetails&>(*this).at(key));
}

const std::string& FileDetails::at(std::string_view key) const {
  if (key == "name") return name;
  if (key == "size") return size;
  if (key == "crc") return crc;
  if (key == "md5") return md5;
  if (key == "sha1") return sha1;
  if (key == "sha256") return sha256;
  if (key == "type") return type;
  if (key == "mia") return mia;
  if (key == "header") return header;
  throw std::out_of_range("FileDetails has no key " + std::string(key));
}

bool BySequence::operator()(const DatNodePtr& a, const DatNodePtr& b) const { return a->sequence < b->sequence; }
bool BySequence::operator()(const DatNodePtr& a, const DatNode* b) const { return a->sequence < b->sequence; }
bool BySequence::operator()(const DatNode* a, const DatNodePtr& b) const { return a->sequence < b->sequence; }

uint64_t DatNode::next_sequence() { return sequence_counter.fetch_add(1, std::memory_order_relaxed); }

DatNodePtr DatNode::deep_copy() const {
  DatNodePtr copy(new DatNode(*this));
  copy->sequence = next_sequence();
  return copy;
}

namespace {

bool has_category(const std::vector<std::string>& categories, std::string_view category) {
  for (const auto& existing : categories)
    if (existing == category) return true;
  return false;
}

}  // namespace

std::vector<std::string>& category_assign(std::string_view full_name, std::vector<std::string>& categories,
                                          const PatternTuple& patterns, std::string_view category) {
  if (has_category(categories, category)) return categories;
  for (const auto& pattern : patterns) {
    if (pattern && pattern->contains(full_name)) {
      categories.emplace_back(category);
      break;
    }
  }
  return categories;
}

std::vector<std::string>& category_assign(std::string_view full_name, std::vector<std::string>& categories,
                                          const PatternPtr& pattern, std::string_view category) {
  if (!has_category(categories, category) && pattern && pattern->contains(full_name))
    categories.emplace_back(category);
  return categories;
}
