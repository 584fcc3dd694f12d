/*
 * Packs a file's nine texts into one heap block and reads them back as views, cut at the end
 * offsets stored at its front. Construction from texts and set both go through make_block, while
 * edit changes bytes within the existing block. A null block stands for nine empty values, so
 * value, edit and block_bytes test for it before an offset is read.
 */
#include "modules/dat/file_details.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

std::array<std::string_view, FileDetails::KEY_COUNT> in_key_order(const FileTexts& texts) {
#define PELLIX_FILE_TEXT_OF(KEY, name) texts.name,
  return {PELLIX_FILE_DETAILS_FIELDS(PELLIX_FILE_TEXT_OF)};
#undef PELLIX_FILE_TEXT_OF
}

}  // namespace

FileDetails::FileDetails(const FileTexts& texts) : block_(make_block(in_key_order(texts))) {}

FileDetails::FileDetails(const FileDetails& other) {
  if (!other.block_) return;
  const std::size_t bytes = other.block_bytes();
  block_ = std::make_unique_for_overwrite<char[]>(bytes);
  std::memcpy(block_.get(), other.block_.get(), bytes);
}

FileDetails& FileDetails::operator=(const FileDetails& other) {
  // The copy is made first and then moved in, so a failed allocation leaves this file as it was.
  if (this != &other) *this = FileDetails(other);
  return *this;
}

std::uint32_t FileDetails::end_of(std::size_t key) const {
  std::uint32_t end;
  std::memcpy(&end, block_.get() + key * sizeof(std::uint32_t), sizeof end);
  return end;
}

std::pair<std::uint32_t, std::uint32_t> FileDetails::bounds(Key key) const {
  // With stored ends 3, 5, 5, key 1 spans 3 to 5 and key 2, from 5 to 5, is empty.
  return {key == 0 ? 0 : end_of(key - 1), end_of(key)};
}

std::string_view FileDetails::value(Key key) const {
  if (!block_) return {};
  const auto [start, end] = bounds(key);
  return {block_.get() + HEADER_BYTES + start, end - start};
}

std::string_view FileDetails::field(std::string_view key) const {
  const std::optional<Key> found = key_of(key);
  return found ? value(*found) : std::string_view();
}

std::array<std::string_view, FileDetails::KEY_COUNT> FileDetails::values() const {
  std::array<std::string_view, KEY_COUNT> all;
  for (std::size_t key = 0; key < KEY_COUNT; ++key) all[key] = value(static_cast<Key>(key));
  return all;
}

void FileDetails::set(Key key, std::string_view text) {
  // Returning early keeps views already handed out valid when nothing changes.
  if (value(key) == text) return;
  std::array<std::string_view, KEY_COUNT> all = values();
  all[key] = text;
  // Made before the old block goes: `text` may view it.
  block_ = make_block(all);
}

std::span<char> FileDetails::edit(Key key) {
  if (!block_) return {};
  const auto [start, end] = bounds(key);
  return {block_.get() + HEADER_BYTES + start, end - start};
}

std::optional<FileDetails::Key> FileDetails::key_of(std::string_view key) {
  for (std::size_t at = 0; at < KEY_COUNT; ++at)
    if (NAMES[at] == key) return static_cast<Key>(at);
  return std::nullopt;
}

bool FileDetails::operator==(const FileDetails& other) const {
  const std::size_t bytes = block_bytes();
  // The ends are compared along with the text, so "ab", "c" differs from "a", "bc" although the
  // joined characters match.
  return bytes == other.block_bytes() && (bytes == 0 || std::memcmp(block_.get(), other.block_.get(), bytes) == 0);
}

std::unique_ptr<char[]> FileDetails::make_block(const std::array<std::string_view, KEY_COUNT>& values) {
  std::size_t total = 0;
  for (const std::string_view value : values) total += value.size();
  if (total == 0) return nullptr;
  // Checked on the whole sum, which the running end below never exceeds, so its casts lose
  // nothing.
  if (total > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("file details too long");
  auto block = std::make_unique_for_overwrite<char[]>(HEADER_BYTES + total);
  std::uint32_t end = 0;
  for (std::size_t key = 0; key < KEY_COUNT; ++key) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!values[key].empty()) std::memcpy(block.get() + HEADER_BYTES + end, values[key].data(), values[key].size());
    end += static_cast<std::uint32_t>(values[key].size());
    std::memcpy(block.get() + key * sizeof(std::uint32_t), &end, sizeof end);
  }
  return block;
}
