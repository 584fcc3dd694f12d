#pragma once
// The record of one ROM or disk file of a title.
//
// A title record keeps its files for the whole run, and a large DAT has hundreds of thousands of
// them. Nine texts of their own would take 288 bytes a file before their contents, and the
// digests would each take a block of their own besides; here the nine texts are held together in
// one block behind one pointer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

// The nine texts of a file, as views; what FileDetails is made from and gives back whole. A
// value the DAT does not give is empty.
struct FileTexts {
  std::string_view name = {};
  std::string_view size = {};
  std::string_view crc = {};
  std::string_view md5 = {};
  std::string_view sha1 = {};
  std::string_view sha256 = {};
  std::string_view type = {};  // "rom" or "disk"
  std::string_view mia = {};
  std::string_view header = {};
};

// One ROM or disk file of a title. Every value is text as written in the DAT; a value the DAT
// does not give is empty text. The title record completes and lower-cases it later. Copies are
// deep; a value read stays valid until the file is changed or destroyed.
class FileDetails {
 public:
  // The values, in the order FileTexts lists them.
  enum Key : std::uint8_t { NAME, SIZE, CRC, MD5, SHA1, SHA256, TYPE, MIA, HEADER };
  static constexpr std::size_t KEY_COUNT = 9;

  // The nine keys in the order the title record completes them.
  static constexpr std::string_view KEYS[] = {"name", "crc", "header", "mia", "md5", "sha1", "sha256", "size", "type"};

  // A file whose values are all empty.
  FileDetails() = default;
  // A file of `texts`, copied.
  explicit FileDetails(const FileTexts& texts);
  FileDetails(const FileDetails& other);
  FileDetails(FileDetails&&) noexcept = default;
  FileDetails& operator=(const FileDetails& other);
  FileDetails& operator=(FileDetails&&) noexcept = default;

  std::string_view name() const { return value(NAME); }
  std::string_view size() const { return value(SIZE); }
  std::string_view crc() const { return value(CRC); }
  std::string_view md5() const { return value(MD5); }
  std::string_view sha1() const { return value(SHA1); }
  std::string_view sha256() const { return value(SHA256); }
  std::string_view type() const { return value(TYPE); }
  std::string_view mia() const { return value(MIA); }
  std::string_view header() const { return value(HEADER); }

  // The value of `key`.
  std::string_view value(Key key) const;
  // The value named `key` (one of KEYS); empty for an unknown key.
  std::string_view field(std::string_view key) const;

  // Sets the value of `key` to `text`, which may view this file's own values.
  void set(Key key, std::string_view text);
  // The bytes of the value of `key`, to change in place; its length stays.
  std::span<char> edit(Key key);

  // The key named `key` (one of KEYS), or none.
  static std::optional<Key> key_of(std::string_view key);

  // Every value the same.
  bool operator==(const FileDetails& other) const;

 private:
  // The block: the end of each value (KEY_COUNT offsets, 32 bits each) and then the values one
  // after the other. Null while every value is empty.
  static constexpr std::size_t HEADER_BYTES = KEY_COUNT * sizeof(std::uint32_t);

  std::uint32_t end_of(std::size_t key) const;
  // Where the value of `key` starts and ends among the values; the block is not null.
  std::pair<std::uint32_t, std::uint32_t> bounds(Key key) const;
  std::size_t block_bytes() const { return block_ ? HEADER_BYTES + end_of(KEY_COUNT - 1) : 0; }
  // Makes the block of `values` (by Key); null when they are all empty.
  static std::unique_ptr<char[]> make_block(const std::array<std::string_view, KEY_COUNT>& values);
  std::array<std::string_view, KEY_COUNT> values() const;

  std::unique_ptr<char[]> block_;
};
