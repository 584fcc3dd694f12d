#include "modules/output.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/date_time.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/interruptible_pool.hpp"
#include "modules/base/streaming_map.hpp"
#include "modules/base/text.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/constants.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/number_texts.hpp"
#include "modules/output_names.hpp"
#include "modules/report.hpp"

namespace fs = std::filesystem;

namespace {

// Bytes that escaping or the check for text XML cannot hold has to look at: the markup
// characters, and every byte outside printable ASCII, tab, line feed and carriage return.
struct ByteTable {
  bool stop[256] = {};
};

// `quotes` marks an attribute value, which also stops at the double quote, tab and line feed.
constexpr ByteTable stop_table(bool quotes) {
  ByteTable table;
  for (int byte = 0; byte < 256; ++byte) {
    table.stop[byte] = byte < 0x20 || byte >= 0x80 || byte == '&' || byte == '<' || byte == '>';
  }
  table.stop[static_cast<unsigned char>('\t')] = quotes;
  table.stop[static_cast<unsigned char>('\n')] = quotes;
  table.stop[static_cast<unsigned char>('"')] = quotes;
  return table;
}

constexpr ByteTable TEXT_STOPS = stop_table(false);
constexpr ByteTable ATTRIBUTE_STOPS = stop_table(true);

// The entity reference for one stop byte, or nullptr when it is written as it is.
const char* entity_for(char c, bool quotes) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return quotes ? "&quot;" : nullptr;
    case '\t': return quotes ? "&#9;" : nullptr;
    case '\n': return quotes ? "&#10;" : nullptr;
    case '\r': return "&#13;";
    default: return nullptr;
  }
}

// The text of an output DAT as it is built. `unusual` notes that a byte outside printable
// ASCII, tab, line feed and carriage return went in, so only such a text is handed to
// Text::clean_xml_in_place, which would find nothing to change in any other.
struct DatText {
  std::string text;
  bool unusual = false;

  // Appends `piece` as it is.
  void raw(std::string_view piece) {
    for (const char c : piece) unusual = unusual || Text::may_need_xml_cleaning(static_cast<unsigned char>(c));
    text += piece;
  }

  // Appends `piece` with the XML markup characters replaced by entity references. `quotes` marks
  // an attribute value, which also needs the double quote escaped, and tab and line feed as
  // character references, since a reader turns them into spaces. A carriage return is written as
  // a reference everywhere, since a reader drops it before a line feed.
  void escaped(std::string_view piece, bool quotes) {
    const bool* stop = quotes ? ATTRIBUTE_STOPS.stop : TEXT_STOPS.stop;
    std::size_t plain = 0;  // start of the run of characters not yet copied
    for (std::size_t n = 0; n < piece.size(); ++n) {
      if (!stop[static_cast<unsigned char>(piece[n])]) continue;
      const char* entity = entity_for(piece[n], quotes);
      if (entity == nullptr) {
        unusual = true;
        continue;
      }
      text.append(piece, plain, n - plain);
      text += entity;
      plain = n + 1;
    }
    text.append(piece, plain, piece.size() - plain);
  }
};

std::string escape_xml(std::string_view text, bool quotes) {
  DatText out;
  out.text.reserve(text.size());
  out.escaped(text, quotes);
  return std::move(out.text);
}

const std::string PROGRAM_HOMEPAGE = "https://github.com/pellix-project/pellix";
const std::string TEST_DATE = "2023-06-17 00-00-00";
const std::string REMOVED_TITLES = " (Removed titles)";

std::string dtd_address() { return CLONE_LIST_METADATA_DOWNLOAD_LOCATION + "/datafile.dtd"; }

// A ROM size as a whole number of bytes; nothing for an empty, negative or non-decimal size.
std::optional<std::int64_t> rom_size(std::string_view size) {
  std::int64_t value = 0;
  const char* end = size.data() + size.size();
  const auto [ptr, error] = std::from_chars(size.data(), end, value);
  if (size.empty() || error != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

// The sum of two byte counts (neither negative), held at the largest count instead of wrapping
// round to a negative one.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t LARGEST = std::numeric_limits<std::int64_t>::max();
  return a > LARGEST - b ? LARGEST : a + b;
}

// `total` with `counts` added: the title counts summed, the sizes held at the largest count.
void add_counts(OutputCounts& total, const OutputCounts& counts) {
  total.final_count += counts.final_count;
  total.clones_count += counts.clones_count;
  total.file_count += counts.file_count;
  total.original_size = saturating_add(total.original_size, counts.original_size);
  total.final_size = saturating_add(total.final_size, counts.final_size);
}

// Puts the counts of what was written into the statistics: its title counts in place of those
// there, its sizes added to the run's.
void count_into(Stats& stats, const OutputCounts& counts) {
  stats.final_count = counts.final_count;
  stats.clones_count = counts.clones_count;
  stats.file_count = counts.file_count;
  stats.original_size = saturating_add(stats.original_size, counts.original_size);
  stats.final_size = saturating_add(stats.final_size, counts.final_size);
}

std::int64_t title_size(const DatNode& title) {
  std::int64_t total = 0;
  for (const FileDetails& rom : title.roms)
    if (const auto size = rom_size(rom.size())) total = saturating_add(total, *size);
  return total;
}

bool has_mia_rom(const DatNode& title) {
  return std::any_of(title.roms.begin(), title.roms.end(), [](const FileDetails& rom) { return !rom.mia().empty(); });
}

// The titles of all groups, one per full name, sorted by the written sort key. Of the records
// that share a full name (a clone list can copy one title into two groups) the first parent met
// is written, or else the first met: a title that is the parent of one group stays that
// group's parent, whatever it is in the other (the rule the report follows, parent_names).
std::vector<DatNode*> unique_sorted_titles(const TitleGroups& processed_titles, bool numbered) {
  // Finding the duplicates and sorting compare every name many times: each entry carries a view
  // of its name, so that a comparison reads the two names and no record. The sort key is the
  // written name, which differs from the full name only in a numbered DAT.
  struct Keyed {
    std::string_view name;
    DatNode* title;
    std::size_t met;  // the place in group order
  };
  std::vector<Keyed> keyed;
  std::size_t count = 0;
  for (const auto& [group_name, group] : processed_titles) count += group.size();
  keyed.reserve(count);
  for (const auto& [group_name, group] : processed_titles)
    for (const DatNodePtr& title : group) keyed.push_back({title->full_name, title.get(), keyed.size()});
  // One title per full name: a stable sort keeps the parents first among their equals, each
  // in the order met.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.title->cloneof.empty() && !b.title->cloneof.empty();
  });
  keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.name == b.name; }),
              keyed.end());
  if (numbered) {
    // Equal numbered names keep the order in which their titles were met.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.met < b.met; });
    for (Keyed& entry : keyed) entry.name = written_name(*entry.title, numbered);
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.name < b.name; });
  }
  std::vector<DatNode*> titles;
  titles.reserve(keyed.size());
  for (const Keyed& entry : keyed) titles.push_back(entry.title);
  return titles;
}

std::string error_message(const std::string& message) { return error_line(message) + "\n"; }

// True when the output files take the place of files of their names: only in test mode, whose
// names are the same in every run so that each run's files stand where the last run's stood.
bool replaces_earlier_runs(const UserInput& options) { return options.test; }

void check_name_length(const fs::path& path) {
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (path.filename().string().size() <= OutputNames::name_limit(folder)) return;
  throw FileError(std::make_error_code(std::errc::filename_too_long), path);
}

// The texts every file name and header of one output DAT is made of.
struct NameParts {
  std::string marks;    // "" or " (<region>)", then "" or " (Removed titles)"
  std::string count;    // the title count with thousands separators
  std::string options;  // OutputNames::options_text
};

void warn(const std::string& heading, const std::string& detail, const UserInput& options) {
  eprint("\n" + heading, "warning");
  eprint("\n" + detail, PrintOptions{.wrap = false, .level = "warning", .pause = options.warningpause});
}

// One title as it goes into the file.
struct Entry {
  DatNode* title;
  std::string_view written_name;  // a name held by the record
  bool skipped = false;           // left out by the MIA exclusion
};

// The names written into the file and the local-name renames, in sort order.
std::vector<Entry> name_entries(const std::vector<DatNode*>& titles, const Config& config, const Dat& dat) {
  const UserInput& options = config.user_input;
  const auto skipped = [&options](const DatNode& title) { return options.no_mia && has_mia_rom(title); };
  // Every name as it stands, so that a Dupe number never gives a title a name another one holds;
  // only local names are ever renamed.
  std::unordered_set<std::string> taken;
  if (options.local_names) {
    for (const DatNode* title : titles) {
      if (skipped(*title)) continue;
      taken.emplace(written_name(*title, dat.numbered, true));
    }
  }
  std::vector<Entry> entries;
  entries.reserve(titles.size());
  std::unordered_map<std::string, int> local_name_counts;
  for (DatNode* title : titles) {
    if (skipped(*title)) {
      entries.push_back({title, std::string_view(), true});
      continue;
    }
    const std::string& written = written_name(*title, dat.numbered, options.local_names);
    // A local name may repeat another title's: the first keeps it, later ones get a Dupe number.
    if (!title->local_name.empty() && &written == &title->local_name.get()) {
      auto [found, first] = local_name_counts.try_emplace(title->local_name, 0);
      if (!first) {
        std::string renamed;
        do {
          renamed = title->local_name.get() + " (Dupe " + std::to_string(++found->second) + ")";
        } while (taken.count(renamed) > 0);
        taken.insert(renamed);
        if (options.verbose) {
          warn(
              "• The following title's local name is already in the output DAT and must be renamed. Its clone "
              "relationship will be removed. This can only be fixed in the clone list for the system.",
              "  " + Text::printable(title->local_name.get()) + " > " + Text::printable(renamed), options);
        }
        title->local_name = renamed;
        title->cloneof.clear();
      }
    }
    entries.push_back({title, written, false});
  }
  return entries;
}

void append_rom_line(DatText& body, const FileDetails& rom) {
  const bool no_digest = rom.crc().empty() && rom.md5().empty() && rom.sha1().empty() && rom.sha256().empty();
  const bool nodump = no_digest && rom.size().empty();
  body.text += "\t\t<";
  body.raw(rom.type());
  const auto add = [&body](std::string_view key, std::string_view value) {
    if (value.empty()) return;
    body.text += ' ';
    body.text += key;
    body.text += "=\"";
    body.escaped(value, true);
    body.text += '"';
  };
  add("name", rom.name());
  add("size", nodump ? std::string_view("0") : rom.size());
  add("mia", rom.mia());
  add("status", nodump ? std::string_view("nodump") : std::string_view());
  add("header", rom.header());
  add("crc", rom.crc());
  add("md5", rom.md5());
  add("sha1", rom.sha1());
  add("sha256", rom.sha256());
  body.text += "/>\n";
}

// Appends `<open><escaped text><close>`.
void append_element(DatText& body, std::string_view open, std::string_view text, std::string_view close) {
  body.text += open;
  body.escaped(text, false);
  body.text += close;
}

// Calls `visit` on the entries of `items` in sorted order (equal entries in list order),
// without copying them.
template <class T, class Less, class Visit>
void for_each_sorted(const std::vector<T>& items, Less less, Visit visit) {
  // Most lists come sorted already, and then the order needs no list of its own.
  if (std::is_sorted(items.begin(), items.end(), less)) {
    for (const T& item : items) visit(item);
    return;
  }
  std::vector<const T*> view;
  view.reserve(items.size());
  for (const T& item : items) view.push_back(&item);
  std::stable_sort(view.begin(), view.end(), [&less](const T* a, const T* b) { return less(*a, *b); });
  for (const T* item : view) visit(*item);
}

void append_title(DatText& body, const DatNode& title, const std::string& element, std::string_view written,
                  std::optional<std::string_view> cloneof, bool retroachievement, bool legacy) {
  body.text += "\t<";
  body.raw(element);
  body.text += " name=\"";
  body.escaped(written, true);
  body.text += '"';
  if (cloneof) {
    body.text += " cloneof=\"";
    body.escaped(*cloneof, true);
    body.text += '"';
  }
  if (retroachievement) body.text += " retroachievements=\"yes\"";
  // A DAT read leniently may repeat an attribute, and an element with a repeated attribute is
  // not well-formed: each name is written once, the first time it comes.
  const TagAttribs& attributes = title.tag_attribs;
  std::unordered_set<std::string_view> many_keys;  // for the rare title with many attributes
  const auto repeated = [&](std::size_t n) {
    const std::string_view key = attributes[n].first;
    if (key == "name" || (cloneof && key == "cloneof") || (retroachievement && key == "retroachievements")) {
      return true;
    }
    if (attributes.size() > 16) return !many_keys.insert(key).second;
    for (std::size_t m = 0; m < n; ++m)
      if (attributes[m].first == key) return true;
    return false;
  };
  for (std::size_t n = 0; n < attributes.size(); ++n) {
    if (repeated(n)) continue;
    const auto& [key, value] = attributes[n];
    body.text += ' ';
    body.raw(key);
    body.text += "=\"";
    body.escaped(value, true);
    body.text += '"';
  }
  body.text += ">\n";

  const std::less<std::string> by_text;
  for_each_sorted(title.categories.get(), by_text, [&body](const std::string& category) {
    append_element(body, "\t\t<category>", category, "</category>\n");
  });
  if (!title.exclude_reason.empty()) {
    append_element(body, "\t\t<comment>Remove reason: ", title.exclude_reason.get(), "</comment>\n");
  }
  if (title.description.empty()) {
    body.text += "\t\t<description />\n";
  } else {
    append_element(body, "\t\t<description>", title.description, "</description>\n");
  }
  if (legacy) {
    std::vector<const std::string*> languages;
    for_each_sorted(title.languages.get(), by_text,
                    [&languages](const std::string& language) { languages.push_back(&language); });
    const auto release_start = [&body, &written](const std::string& region) {
      body.text += "\t\t<release name=\"";
      body.escaped(written, true);
      body.text += "\" region=\"";
      body.escaped(region, true);
    };
    for_each_sorted(title.regions.get(), by_text, [&](const std::string& region) {
      if (languages.empty()) {
        release_start(region);
        body.text += "\"/>\n";
        return;
      }
      for (const std::string* language : languages) {
        release_start(region);
        body.text += "\" language=\"";
        body.escaped(*language, true);
        body.text += "\"/>\n";
      }
    });
  }
  for (const std::string& child : title.unrecognized_children) {
    body.text += "\t\t";
    body.raw(child);
    body.text += '\n';
  }
  const auto by_name = [](const FileDetails& a, const FileDetails& b) { return a.name() < b.name(); };
  for_each_sorted(title.roms, by_name, [&body](const FileDetails& rom) { append_rom_line(body, rom); });
  body.text += "\t</";
  body.text += element;
  body.text += ">\n";
}

// A title that goes into the file, with the cloneof it is written with.
struct Placed {
  const Entry* entry;
  std::optional<std::string_view> cloneof;
};

// The titles of `entries` that go into the file, in order: every title but the MIA-excluded
// ones, clones only in legacy mode. A legacy clone with local names points at its parent's name
// as written in this file, and loses its cloneof when that is its own name. Counts the titles
// written and the clones met, and adds the sizes of the titles left out to the original size.
std::vector<Placed> place_titles(const std::vector<Entry>& entries, const UserInput& options, bool numbered,
                                 OutputCounts& counts) {
  std::unordered_map<std::string_view, const Entry*> written_by_name;
  if (options.legacy && options.local_names) {
    for (const Entry& entry : entries) {
      if (entry.skipped) continue;
      const DatNode& title = *entry.title;
      written_by_name.emplace(written_name(title, numbered), &entry);
    }
  }
  std::vector<Placed> placed;
  placed.reserve(entries.size());
  for (const Entry& entry : entries) {
    const DatNode& title = *entry.title;
    if (entry.skipped || (!title.cloneof.empty() && !options.legacy)) {
      counts.original_size = saturating_add(counts.original_size, title_size(title));
    }
    if (entry.skipped) continue;
    std::optional<std::string_view> cloneof;
    if (!title.cloneof.empty()) {
      ++counts.clones_count;
      if (!options.legacy) continue;
      cloneof = title.cloneof;
      if (options.local_names) {
        const auto parent = written_by_name.find(title.cloneof);
        if (parent != written_by_name.end()) {
          if (parent->second->written_name == entry.written_name) {
            cloneof.reset();
            if (options.verbose) {
              warn(
                  "• The following title's local name is the same as its parent. Its clone relationship will be "
                  "removed. This can only be fixed in the clone list for the system.",
                  "  " + Text::printable(entry.written_name), options);
            }
          } else {
            cloneof = parent->second->written_name;
          }
        }
      }
    }
    ++counts.final_count;
    ++counts.file_count;
    placed.push_back({&entry, cloneof});
  }
  return placed;
}

// Titles whose text had to be cleaned of what XML cannot hold: their places in the list of
// titles written, and their written names as cleaned.
using CleanedNames = std::vector<std::pair<std::size_t, std::string>>;

// Appends the elements of placed[first, last) to `out`, each cleaned of text that XML cannot
// hold, and returns the titles so cleaned.
CleanedNames append_titles(DatText& out, const std::vector<Placed>& placed, std::size_t first, std::size_t last,
                           const UserInput& options) {
  const std::string element_override = options.machine_not_game ? "machine" : "";
  CleanedNames cleaned;
  for (std::size_t n = first; n < last; ++n) {
    const Entry& entry = *placed[n].entry;
    const DatNode& title = *entry.title;
    const std::string& element = element_override.empty() ? title.tag_name.get() : element_override;
    const bool retro = options.label_retro && title.is_retroachievement;
    const std::size_t start = out.text.size();
    out.unusual = false;
    append_title(out, title, element, entry.written_name, placed[n].cloneof, retro, options.legacy);
    // Text from outside the DAT (local names from metadata, say) may hold what XML cannot.
    if (out.unusual && Text::clean_xml_in_place(out.text, start)) {
      cleaned.emplace_back(n, Text::clean_xml(entry.written_name));
    }
  }
  return cleaned;
}

// The elements of every title written, in order, in one or more texts, and the titles that had
// to be cleaned.
struct TitlesText {
  std::vector<std::string> texts;
  CleanedNames cleaned;
  std::int64_t size = 0;  // the titles' ROM sizes
};

// About the size of the element of `placed`, a little more for most titles: the texts it
// repeats with a few bytes of markup each (escaping makes some longer still).
std::size_t estimated_size(const Placed& placed, bool legacy) {
  const DatNode& title = *placed.entry->title;
  const std::size_t name = placed.entry->written_name.size();
  std::size_t size = 64 + name + (placed.cloneof ? placed.cloneof->size() + 12 : 0) + title.description.size() + 32 +
                     title.exclude_reason.size();
  for (const std::string& category : title.categories) size += category.size() + 32;
  for (const auto& [key, value] : title.tag_attribs) size += key.size() + value.size() + 4;
  for (const std::string& child : title.unrecognized_children) size += child.size() + 3;
  for (const FileDetails& rom : title.roms)
    size += 96 + rom.name().size() + rom.size().size() + rom.crc().size() + rom.md5().size() + rom.sha1().size() +
            rom.sha256().size() + rom.header().size() + rom.mia().size();
  if (legacy) size += title.regions.size() * std::max<std::size_t>(1, title.languages.size()) * (name + 48);
  return size;
}

// The elements of placed[first, last), each cleaned of text that XML cannot hold, in one text.
TitlesText titles_text(const std::vector<Placed>& placed, std::size_t first, std::size_t last,
                       const UserInput& options) {
  DatText text;
  // Made room for at once: grown step by step, a text of megabytes is copied into fresh memory
  // again and again.
  std::size_t estimate = 0;
  for (std::size_t n = first; n < last; ++n) estimate += estimated_size(placed[n], options.legacy);
  text.text.reserve(estimate);
  TitlesText written;
  written.cleaned = append_titles(text, placed, first, last, options);
  written.texts.push_back(std::move(text.text));
  for (std::size_t n = first; n < last; ++n) {
    written.size = saturating_add(written.size, title_size(*placed[n].entry->title));
  }
  return written;
}

// Titles formatted at a time on one thread: a piece of the text about this long is held at once.
constexpr std::size_t TITLES_PER_PIECE = 512;

// Formats the elements of every title of `placed`, in order, and hands the text to `write` a
// piece at a time, each piece whole titles, in order; returns the titles that had to be cleaned
// and their ROM sizes (in `texts` nothing). On more than one worker the pieces are formatted on
// the pool and each goes to `write` once the pieces before it have gone, so the text is the same
// for any number of threads and only the pieces not yet written are held, one a worker at most.
// An exception from `write` stops the formatting and passes on.
TitlesText write_titles_text(const std::vector<Placed>& placed, const Config& config,
                             const std::function<void(std::string&&)>& write) {
  const std::size_t count = placed.size();
  const UserInput& options = config.user_input;
  const std::size_t workers =
      options.single_cpu ? 1 : InterruptiblePool::workers_for(count, config.cpu_count, config.min_items_per_worker);
  TitlesText written;
  const auto take = [&written, &write](TitlesText&& part) {
    for (auto& name : part.cleaned) written.cleaned.push_back(std::move(name));
    written.size = saturating_add(written.size, part.size);
    write(std::move(part.texts.front()));
  };
  const std::size_t chunk = workers == 1
                                ? TITLES_PER_PIECE
                                : std::min(TITLES_PER_PIECE, InterruptiblePool::balanced_chunk_size(count, workers));
  if (workers == 1) {
    for (std::size_t first = 0; first < count; first += chunk)
      take(titles_text(placed, first, std::min(count, first + chunk), options));
    return written;
  }
  // The workers only read the records and the options.
  const auto format = [&placed, &options, chunk, count](std::size_t first) {
    return titles_text(placed, first, std::min(count, first + chunk), options);
  };
  // A piece that takes long holds back the text of no more than a piece a worker.
  StreamingMap<decltype(format), std::size_t> pieces(format, workers - 1, 1, 1, take, workers);
  for (std::size_t first = 0; first < count; first += chunk) pieces.add(first);
  pieces.finish();
  return written;
}

// True for a byte that may begin an XML name: an ASCII letter, "_", ":" or a byte of a
// non-ASCII character.
bool name_start(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == ':' || byte >= 0x80;
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool ascii_digit(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// True when `code` is a character that XML 1.0 documents may hold.
bool xml_character(std::uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The length of the reference-like text at the start of `text` ("&" + "#digits;", "#xhex;" or
// "name;"), or 0; `well_formed` tells whether XML itself takes it: one of its five named
// references, or a character reference to a character that XML may hold.
std::size_t reference_length(std::string_view text, bool& well_formed) {
  well_formed = false;
  std::size_t end = 1;
  if (text.size() > 1 && text[1] == '#') {
    const bool hex = text.size() > 2 && text[2] == 'x';
    end = hex ? 3 : 2;
    std::uint32_t code = 0;
    bool in_range = true;
    const std::size_t digits = end;
    for (; end < text.size() && ascii_digit(text[end], hex); ++end) {
      const char c = text[end];
      const std::uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      if (code > 0x10FFFF) in_range = false;
      if (in_range) code = code * (hex ? 16 : 10) + digit;
    }
    if (end == digits || end >= text.size() || text[end] != ';') return 0;
    well_formed = in_range && xml_character(code);
    return end + 1;
  }
  if (text.size() < 2 || !ascii_letter(text[1])) return 0;
  while (end < text.size() && (ascii_letter(text[end]) || ascii_digit(text[end], false))) ++end;
  if (end >= text.size() || text[end] != ';') return 0;
  static const std::string_view PREDEFINED[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
  const std::string_view reference = text.substr(0, end + 1);
  well_formed = std::find(std::begin(PREDEFINED), std::end(PREDEFINED), reference) != std::end(PREDEFINED);
  return end + 1;
}

// Appends the "&" at the start of `text` as XML takes it and returns how much of `text` it
// took: a well-formed reference as it stands; another HTML reference, which the header reader
// read as its character, as that character, escaped; any other "&" as "&amp;".
std::size_t append_ampersand(std::string& out, std::string_view text) {
  bool well_formed = false;
  const std::size_t length = reference_length(text, well_formed);
  if (length > 0 && well_formed) {
    out += text.substr(0, length);
    return length;
  }
  if (length > 0) {
    const std::string_view reference = text.substr(0, length);
    const std::string character = Text::html_unescape(reference);
    if (character != reference) {
      out += WriteFiles::escape_text(character);
      return length;
    }
  }
  out += "&amp;";
  return 1;
}

// `text`, the lines inside a header element, with what a lenient reader lets through and XML
// wants escaped: an "&" that starts no well-formed reference, a "<" that starts no markup or
// stands in an attribute value, and "]]>" in text. Tags, comments, CDATA sections and processing
// instructions stay as they are; what else is wrong stays wrong.
std::string escape_loose_characters(std::string_view text) {
  static const std::pair<std::string_view, std::string_view> SECTIONS[] = {
      {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '&') {
      i += append_ampersand(out, text.substr(i));
    } else if (text.substr(i, 3) == "]]>") {
      out += "]]&gt;";
      i += 3;
    } else if (c != '<') {
      out += c;
      ++i;
    } else if (const auto section = std::find_if(std::begin(SECTIONS), std::end(SECTIONS),
                                                 [&](const auto& s) { return text.substr(i).starts_with(s.first); });
               section != std::end(SECTIONS)) {
      const std::size_t close = text.find(section->second, i + section->first.size());
      const std::size_t end = close == std::string_view::npos ? text.size() : close + section->second.size();
      out += text.substr(i, end - i);
      i = end;
    } else if (i + 1 < text.size() && (name_start(text[i + 1]) || text[i + 1] == '/' || text[i + 1] == '!')) {
      // A tag, to its ">" outside quotes.
      out += c;
      char quote = 0;
      for (++i; i < text.size();) {
        const char t = text[i];
        if (quote != 0 && t == '&') {
          i += append_ampersand(out, text.substr(i));
          continue;
        }
        if (quote != 0 && t == '<') {
          out += "&lt;";
        } else {
          out += t;
        }
        ++i;
        if (quote != 0) {
          if (t == quote) quote = 0;
        } else if (t == '"' || t == '\'') {
          quote = t;
        } else if (t == '>') {
          break;
        }
      }
    } else {
      out += "&lt;";
      ++i;
    }
  }
  return out;
}

// The header lines written with --originalheader, with the line feed after the last: the
// input's own when they make well-formed XML inside the datafile tag; else the same with the
// characters a lenient reader let through escaped, when that is enough; else nothing, and the
// header Pellix builds stands in. Warns of either change.
std::optional<std::string> original_header_lines(const Dat& dat) {
  std::string lines;
  for (const std::string& line : dat.original_header) lines += line;
  lines += "\n";
  Text::clean_xml_in_place(lines);
  const std::string& tag = dat.datafile_tag.empty() ? std::string("<datafile>") : dat.datafile_tag;
  const auto well_formed = [&tag](const std::string& text) {
    return is_well_formed_xml(tag + "<header>" + text + "</header></datafile>");
  };
  if (well_formed(lines)) return lines;
  std::string escaped = escape_loose_characters(lines);
  if (well_formed(escaped)) {
    eprint(
        "• The input DAT's header has characters that XML requires to be escaped, such as a bare \"&\". "
        "They're escaped in the output DAT's header.",
        "warning");
    return escaped;
  }
  eprint(
      "• The input DAT's header isn't well-formed XML, so it can't be copied to the output DAT. Pellix's own "
      "header is written instead.",
      "warning");
  return std::nullopt;
}

// The prologue and the header of an output DAT: between the header tags `original_lines`, or
// when there are none the header Pellix builds, and then the creator marker.
std::string prologue_and_header(const Config& config, const Dat& dat, const std::string& timestamp,
                                const NameParts& parts, const std::optional<std::string>& original_lines) {
  const UserInput& options = config.user_input;
  std::string text = "<?xml version=\"1.0\"?>\n";
  if (dat.datafile_tag == "<datafile>") {
    text += "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" \"" + dtd_address() + "\">\n";
  }
  text += dat.datafile_tag + "\n\t<header>\n";
  if (original_lines) {
    text += *original_lines;
  } else {
    const std::string name = WriteFiles::escape_text(dat.name);
    const std::string version = WriteFiles::escape_text(dat.version);
    const std::string tail = WriteFiles::escape_text(parts.marks);
    std::string author = Text::replace_all(dat.author, " &amp; Pellix", "");
    author = author.empty() ? std::string("Unknown") : WriteFiles::escape_text(author);
    text += "\t\t<name>" + name + " (Pellix)" + tail + "</name>\n";
    text += "\t\t<description>" + name + " (" + parts.count + ")" + WriteFiles::escape_text(parts.options) + " (" +
            version + ") (Pellix)" + tail + "</description>\n";
    text += "\t\t<version>" + version + "</version>\n";
    text += "\t\t<date>" + (options.test ? TEST_DATE : timestamp) + "</date>\n";
    text += "\t\t<author>" + author + "</author>\n";
    text += "\t\t<homepage>" + PROGRAM_HOMEPAGE + "</homepage>\n";
    text += "\t\t<url>" + WriteFiles::escape_text(dat.url) + "</url>\n";
    for (const std::string& directive : dat.dat_manager_directives) text += "\t\t" + Text::strip(directive) + "\n";
  }
  text += "\t\t<pellix>Created by Pellix " + (options.test ? std::string("X") : PROGRAM_VERSION) + "</pellix>\n";
  text += "\t</header>\n";
  return text;
}

std::string platform_line_ends(std::string text) {
#ifdef _WIN32
  return Text::replace_all(text, "\n", "\r\n");
#else
  return text;
#endif
}

// The prefix and suffix of the names list: the system's with an overriding options section.
std::pair<std::string, std::string> list_affixes(const Config& config) {
  if (has_override_marker(config.system_exclusions_options, OVERRIDE_OPTIONS_KEY)) {
    return {config.system_user_prefix, config.system_user_suffix};
  }
  return {config.user_prefix, config.user_suffix};
}

// Titles of `source` by group name, each record once, for which `keep` holds.
template <class Keep>
void gather(TitleGroups& into, std::unordered_set<const DatNode*>& seen, const TitleSet& source, Keep keep) {
  for (const DatNodePtr& title : source) {
    if (!keep(*title) || !seen.insert(title.get()).second) continue;
    into[title->group_name].insert(title);
  }
}

// The region DATs' titles of `groups` for each region of `regions`: the parents whose primary
// region it is, in their groups. One pass over the titles, however many regions there are.
std::unordered_map<std::string_view, TitleGroups> region_titles(const TitleGroups& groups,
                                                                const std::vector<std::string>& regions) {
  std::unordered_map<std::string_view, TitleGroups> selected;
  for (const std::string& region : regions) selected.try_emplace(region);
  for (const auto& [group_name, group] : groups) {
    for (const DatNodePtr& title : group) {
      if (!title->cloneof.empty()) continue;
      const auto region = selected.find(title->primary_region);
      if (region != selected.end()) region->second[group_name].insert(title);
    }
  }
  return selected;
}

bool has_titles(const TitleGroups& groups) {
  return std::any_of(groups.begin(), groups.end(), [](const auto& entry) { return !entry.second.empty(); });
}

// What a main DAT of every group would count as handed over and as clones.
OutputCounts whole_counts(const TitleGroups& processed_titles, const Config& config) {
  OutputCounts counts;
  std::unordered_set<std::string_view> names;  // one title per full name, the first met
  for (const auto& [group_name, group] : processed_titles) {
    for (const DatNodePtr& title : group) {
      if (!names.insert(title->full_name).second) continue;
      counts.original_size = saturating_add(counts.original_size, title_size(*title));
      if (config.user_input.no_mia && has_mia_rom(*title)) continue;
      if (!title->cloneof.empty()) ++counts.clones_count;
    }
  }
  return counts;
}

// Appends WriteFiles::list_name_line(prefix, suffix, name) to `line`.
void append_list_name_line(std::string& line, std::string_view prefix, std::string_view suffix, std::string_view name) {
  const bool url = prefix.starts_with("http://") || prefix.starts_with("https://") || prefix.starts_with("ftp://");
  line += prefix;
  if (!url) {
    // One title, one line: a name that holds a line break would take two.
    if (name.find_first_of("\r\n") == std::string_view::npos) {
      line += name;
    } else {
      line += Text::single_line(name);
    }
  } else {
    static const char HEX[] = "0123456789ABCDEF";
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                              (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                              byte == '~' || byte == '/';
      if (unreserved) {
        line += c;
      } else {
        line += '%';
        line += HEX[byte >> 4];
        line += HEX[byte & 0x0F];
      }
    }
  }
  line += suffix;
}

}  // namespace

std::string WriteFiles::escape_text(std::string_view text) { return escape_xml(text, false); }

std::string WriteFiles::escape_attribute(std::string_view text) { return escape_xml(text, true); }

std::string WriteFiles::list_name_line(std::string_view prefix, std::string_view suffix, std::string_view name) {
  std::string line;
  append_list_name_line(line, prefix, suffix, name);
  return line;
}

void WriteFiles::write_report(const ReportData& report, Removes& removed_titles, Config& config, const Dat& input_dat,
                              const std::string& timestamp) {
  const ProgressLine creating("• Creating report file... ");
  const std::string text = platform_line_ends(report_text(report, removed_titles));
  const OutputNames::PathFor paths = OutputNames::report_paths(config, input_dat, timestamp);
  try {
    // The report goes beside the output DATs, but no DAT may have been written there (every
    // DAT went to standard output, or none was written), so the folder is made when missing.
    const fs::path folder = paths("").parent_path();
    if (!folder.empty()) fs::create_directories(folder);
    if (replaces_earlier_runs(config.user_input)) {
      write_file_atomically(OutputNames::unused_path(config, paths), text);
    } else {
      OutputNames::take_unused_path(config, paths, [&text](const fs::path& path) -> std::optional<fs::path> {
        if (write_new_file_atomically(path, {text})) return std::nullopt;
        return path;
      });
    }
  } catch (const std::system_error& error) {
    eprint(error_message(error.what()), "error");
    throw;
  }
  creating.done("• Creating report file... done.");
}

namespace {

// The names list of the titles of `placed`, one line each, every name as the DAT holds it once
// the text that XML cannot hold is gone.
std::string names_list_text(const std::vector<Placed>& placed, const Config& config) {
  const auto [prefix, suffix] = list_affixes(config);
  std::string list;
  for (const Placed& title : placed) {
    const std::string_view name = title.entry->written_name;
    if (Text::find_unclean_xml(name) == std::string_view::npos) {
      append_list_name_line(list, prefix, suffix, name);
    } else {
      append_list_name_line(list, prefix, suffix, Text::clean_xml(name));
    }
    list += '\n';
  }
  return platform_line_ends(std::move(list));
}

// Writes one output DAT as WriteFiles::write_dat does, with `original_lines` between the header
// tags (see prologue_and_header).
OutputCounts write_one_dat(const TitleGroups& processed_titles, Config& config, Dat& input_dat,
                           const std::string& timestamp, const std::string& output_file_removes,
                           const std::string& output_file_region, const fs::path& dat_file, bool main_dat_file,
                           const std::optional<std::string>& original_lines) {
  const UserInput& options = config.user_input;
  const std::string what = Text::replace_all(Text::replace_all(output_file_region, "(", ""), ")", "") +
                           Text::lower(Text::replace_all(Text::replace_all(output_file_removes, "(", ""), ")", ""));
  // Warnings about cleaned names or a taken file name may come before the done line.
  const ProgressLine creating("• Creating" + what + " DAT file... ");

  OutputCounts counts;
  const std::vector<Entry> entries =
      name_entries(unique_sorted_titles(processed_titles, input_dat.numbered), config, input_dat);
  const std::vector<Placed> placed = place_titles(entries, options, input_dat.numbered, counts);

  const NameParts parts{output_file_region + output_file_removes, thousands_text(counts.file_count),
                        OutputNames::options_text(options)};
  // The header's texts came through a reader, which cleaned them and said so; cleaning here
  // only keeps the file well-formed whatever a caller put into the Dat.
  std::string prologue = prologue_and_header(config, input_dat, timestamp, parts, original_lines);
  Text::clean_xml_in_place(prologue);

  if (options.replace) config.user_input.output_folder_name = dat_file.parent_path().string();
  // Only the input, under --replace, is written over, and in test mode the files of the last
  // run; every other file takes a name that no file had.
  const bool replaces_input = options.replace && main_dat_file;
  const bool fixed_path = replaces_input || replaces_earlier_runs(options);
  const OutputNames::PathFor dat_paths = OutputNames::dat_paths(config, input_dat, timestamp, parts.marks, parts.count);
  fs::path path = replaces_input ? dat_file : dat_paths("");
  if (replaces_input) {
    config.output_paths.insert(path.string());
  } else if (fixed_path) {
    path = OutputNames::unused_path(config, dat_paths);
  }
  fs::create_directories(path.parent_path());

  const std::string list = options.list_names ? names_list_text(placed, config) : std::string();
  // Writes the names list at `list_path`: the path of what was in the way when a file had that
  // name, else nothing.
  const auto write_list = [&](const fs::path& list_path) -> std::optional<fs::path> {
    try {
      check_name_length(list_path);
      if (replaces_earlier_runs(options)) {
        write_file_atomically(list_path, list);
      } else if (!write_new_file_atomically(list_path, {list})) {
        return list_path;
      }
    } catch (const std::system_error& error) {
      eprint(error_message(error.what()), "error");
      throw;
    }
    return std::nullopt;
  };

  // A file's text goes into its temporary as it is formatted, so that no more than a few pieces
  // of it are held; the file takes its name only once its names list is written. Text for
  // standard output goes there as it is formatted, after the names list.
  const bool to_standard_output = OutputNames::to_standard_output(config);
  if (to_standard_output && options.list_names && fixed_path) {
    write_list(OutputNames::names_list_path(path));
  } else if (to_standard_output && options.list_names) {
    path = OutputNames::take_unused_path(config, dat_paths, [&](const fs::path& candidate) {
      return write_list(OutputNames::names_list_path(candidate));
    });
  } else if (to_standard_output && !fixed_path) {
    path = OutputNames::unused_path(config, dat_paths);
  }
  std::optional<AtomicFileWriter> file;
  TitlesText titles;
  try {
    if (!to_standard_output) {
      check_name_length(path);
      if (fixed_path) {
        file.emplace(path);
      } else {
        file.emplace(path, LinkRule::keep);
      }
    }
    const auto write = [&](std::string&& text) {
      if (file) {
        file->write(platform_line_ends(std::move(text)));
      } else {
        write_standard_output(platform_line_ends(std::move(text)));
      }
    };
    write(std::move(prologue));
    titles = write_titles_text(placed, config, write);
    write("</datafile>\n");
  } catch (const std::system_error& error) {
    eprint(error_message(error.what()));
    throw;
  }
  const CleanedNames& cleaned = titles.cleaned;
  std::vector<std::string> cleaned_names;
  cleaned_names.reserve(cleaned.size());
  for (const auto& [place, name] : cleaned) cleaned_names.push_back(name);
  warn_cleaned_titles(cleaned_names, "in the output DAT");

  counts.final_size = titles.size;
  counts.original_size = saturating_add(counts.original_size, titles.size);
  count_into(config.stats, counts);

  if (file && fixed_path) {
    if (options.list_names && replaces_input) {
      // The input's names list is no file this run may replace.
      OutputNames::take_unused_path(
          config, [&](const std::string& counter) { return OutputNames::names_list_path(path, counter); }, write_list);
    } else if (options.list_names) {
      write_list(OutputNames::names_list_path(path));
    }
    try {
      file->commit();
    } catch (const std::system_error& error) {
      eprint(error_message(error.what()));
      throw;
    }
  } else if (file) {
    // The DAT takes the first name free for it and its names list, the list written first.
    path = OutputNames::take_unused_path(config, dat_paths, [&](const fs::path& candidate) -> std::optional<fs::path> {
      const fs::path list_path = OutputNames::names_list_path(candidate);
      if (options.list_names) {
        if (std::optional<fs::path> in_the_way = write_list(list_path)) return in_the_way;
      }
      try {
        check_name_length(candidate);
        if (file->commit_new(candidate)) return std::nullopt;
      } catch (const std::system_error& error) {
        eprint(error_message(error.what()));
        throw;
      }
      // A names list goes with the DAT of its own name only.
      std::error_code ignored;
      if (options.list_names) fs::remove(list_path, ignored);
      return candidate;
    });
  }
  input_dat.output_filename = path.string();
  creating.done("• Creating" + what + " DAT file... done.");
  return counts;
}

// The header lines that every output DAT of `dat` carries, when the options ask for the input's.
std::optional<std::string> written_original_header(const Config& config, const Dat& dat) {
  if (!config.user_input.original_header) return std::nullopt;
  return original_header_lines(dat);
}

}  // namespace

OutputCounts WriteFiles::write_dat(const TitleGroups& processed_titles, const QuickLookup&, Config& config,
                                   Dat& input_dat, const std::string& timestamp, const std::string& output_file_removes,
                                   const std::string& output_file_region, const fs::path& dat_file,
                                   bool main_dat_file) {
  return write_one_dat(processed_titles, config, input_dat, timestamp, output_file_removes, output_file_region,
                       dat_file, main_dat_file, written_original_header(config, input_dat));
}

bool WriteFiles::output(TitleGroups& processed_titles, const QuickLookup&, const ReportData& report, Config& config,
                        Dat& input_dat, Removes& removed_titles, const fs::path& dat_file) {
  const std::string timestamp = format_datetime(get_datetime());
  const std::vector<std::string> region_order = effective_region_order(config);
  const UserInput& options = config.user_input;
  // Checked once, so that a warning about the header comes once however many DATs are written.
  const std::optional<std::string> original_lines = written_original_header(config, input_dat);
  const auto write = [&](const TitleGroups& titles, const std::string& removes, const std::string& region,
                         bool main_dat_file) {
    return write_one_dat(titles, config, input_dat, timestamp, removes, region, dat_file, main_dat_file,
                         original_lines);
  };
  // Writes `titles` as one DAT, or with the region split one DAT per region that has titles of
  // its own; returns the counts of the DATs together.
  const auto write_all = [&](const TitleGroups& titles, const std::string& removes, bool main_dat_file) {
    if (!options.output_region_split) return write(titles, removes, "", main_dat_file);
    OutputCounts counts;
    const auto by_region = region_titles(titles, region_order);
    for (const std::string& region : region_order) {
      const TitleGroups& selected = by_region.at(region);
      if (has_titles(selected)) add_counts(counts, write(selected, removes, " (" + region + ")", false));
    }
    return counts;
  };

  // What the writes below put into the statistics gives way to the kept titles' counts.
  const Stats stats_before = config.stats;
  OutputCounts kept = write_all(processed_titles, "", true);
  if (options.output_region_split) {
    // The region DATs hold parents only; what was handed over is every title.
    const OutputCounts whole = whole_counts(processed_titles, config);
    kept.original_size = whole.original_size;
    kept.clones_count = whole.clones_count;
  }

  if (options.output_remove_dat) {
    TitleGroups removed;
    std::unordered_set<const DatNode*> seen;
    for (const auto& [field_name, titles] : removed_titles.all()) {
      gather(removed, seen, *titles, [](const DatNode&) { return true; });
    }
    for (auto& [group_name, group] : processed_titles) {
      for (const DatNodePtr& title : group) {
        if (title->cloneof.empty()) continue;
        title->exclude_reason = "Clone of " + title->cloneof;
        title->cloneof.clear();
        if (!options.legacy && seen.insert(title.get()).second) removed[title->group_name].insert(title);
      }
    }
    if (has_titles(removed)) write_all(removed, REMOVED_TITLES, false);
  }

  // The statistics describe the kept titles, not the removed titles' DAT.
  config.stats = stats_before;
  count_into(config.stats, kept);

  if (options.report) write_report(report, removed_titles, config, input_dat, timestamp);
  return !OutputNames::to_standard_output(config);
}
