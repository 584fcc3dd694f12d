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
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

// The nine values of a file, each as FIELD(KEY, name): its FileDetails::Key, and its name in the
// DAT, in FileTexts and as the reader of FileDetails. The order is the order of the values in
// FileDetails' block. "type" is "rom" or "disk".
#define PELLIX_FILE_DETAILS_FIELDS(FIELD) \
  FIELD(NAME, name)                       \
  FIELD(SIZE, size)                       \
  FIELD(CRC, crc)                         \
  FIELD(MD5, md5)                         \
  FIELD(SHA1, sha1)                       \
  FIELD(SHA256, sha256)                   \
  FIELD(TYPE, type)                       \
  FIELD(MIA, mia)                         \
  FIELD(HEADER, header)

// The nine texts of a file, as views; what FileDetails is made from and gives back whole. A
// value the DAT does not give is empty.
struct FileTexts {
#define PELLIX_FILE_TEXT(KEY, name) std::string_view name = {};
  PELLIX_FILE_DETAILS_FIELDS(PELLIX_FILE_TEXT)
#undef PELLIX_FILE_TEXT
};

// One ROM or disk file of a title. Every value is text as written in the DAT; a value the DAT
// does not give is empty text. The title record completes and lower-cases it later. Copies are
// deep; a value read stays valid until the file is changed or destroyed.
class FileDetails {
 public:
  // The values, in the order FileTexts lists them.
  enum Key : std::uint8_t {
#define PELLIX_FILE_KEY(KEY, name) KEY,
    PELLIX_FILE_DETAILS_FIELDS(PELLIX_FILE_KEY)
#undef PELLIX_FILE_KEY
  };
  // The name of each key, by key.
  static constexpr std::string_view NAMES[] = {
#define PELLIX_FILE_NAME(KEY, name) #name,
      PELLIX_FILE_DETAILS_FIELDS(PELLIX_FILE_NAME)
#undef PELLIX_FILE_NAME
  };
  static constexpr std::size_t KEY_COUNT = std::size(NAMES);

  // The names of the nine keys in the order the title record completes them.
  static const std::array<std::string_view, KEY_COUNT> KEYS;

  // A file whose values are all empty.
  FileDetails() = default;
  // A file of `texts`, copied.
  explicit FileDetails(const FileTexts& texts);
  FileDetails(const FileDetails& other);
  FileDetails(FileDetails&&) noexcept = default;
  FileDetails& operator=(const FileDetails& other);
  FileDetails& operator=(FileDetails&&) noexcept = default;

  // The value of each key, as name(), size(), crc() and so on.
#define PELLIX_FILE_READER(KEY, name) \
  std::string_view name() const { return value(KEY); }
  PELLIX_FILE_DETAILS_FIELDS(PELLIX_FILE_READER)
#undef PELLIX_FILE_READER

  // The value of `key`.
  std::string_view value(Key key) const;
  // The value named `key` (one of NAMES); empty for an unknown key.
  std::string_view field(std::string_view key) const;

  // Sets the value of `key` to `text`, which may view this file's own values.
  void set(Key key, std::string_view text);
  // The bytes of the value of `key`, to change in place; its length stays.
  std::span<char> edit(Key key);

  // The key named `key` (one of NAMES), or none.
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

inline constexpr std::array<std::string_view, FileDetails::KEY_COUNT> FileDetails::KEYS = [] {
  constexpr FileDetails::Key ORDER[] = {FileDetails::NAME,   FileDetails::CRC,  FileDetails::HEADER,
                                        FileDetails::MIA,    FileDetails::MD5,  FileDetails::SHA1,
                                        FileDetails::SHA256, FileDetails::SIZE, FileDetails::TYPE};
  std::array<std::string_view, FileDetails::KEY_COUNT> names;
  for (std::size_t at = 0; at < FileDetails::KEY_COUNT; ++at) names[at] = FileDetails::NAMES[ORDER[at]];
  return names;
}();
