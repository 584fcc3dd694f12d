#include "modules/clone_lists/update_clone_list_metadata.hpp"

#include <fmt/format.h>

#include <unicode/uchar.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/shared_threads.hpp"
#include "modules/base/task_group.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/constants.hpp"
#include "modules/lazy_libraries.hpp"
#include "modules/user_input.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t DOWNLOAD_THREADS = 10;
const std::string& HASH_FILE = HASH_FILE_NAME;

// Raises a failed read as the updater reports its local file errors.
[[noreturn]] void raise_read_error(const FileReadError& error, const fs::path& path) {
  const char* what = error.step() == FileReadError::Step::open ? "cannot open file" : "cannot read file";
  throw fs::filesystem_error(what, path, error.code());
}

std::string read_text(const fs::path& path) {
  try {
    return read_whole_file(path);
  } catch (const FileReadError& error) {
    raise_read_error(error, path);
  }
}

// Prints a local file error the way the updater reports it, before the error travels on.
void report_file_error(const std::exception& error) { eprint(std::string("* Error: ") + error.what() + "\n", "error"); }

// True for a character that a file name may not hold: a control, a format character (the
// bidirectional controls and zero-width characters of Unicode category Cf) or a line or
// paragraph separator, each of which shows a name as another or breaks its line.
bool is_hidden_character(char32_t c) {
  const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// What the downloads of an update came to: how many succeeded, and why the first in the update
// set's order that failed did (the same whatever order the threads took).
struct DownloadsDone {
  int successes = 0;
  std::string first_failure;
};

// Downloads every pair on up to 10 threads. A file not started by the policy's end_by is not
// fetched, and one line says how many were left. The first local file error of any thread is
// thrown once all threads have finished.
DownloadsDone download_all(const UpdateSet& update_files, const DownloadPolicy& policy) {
  const DownloadPolicy data_policy = limited_to(policy, DATA_FILE_DOWNLOAD_LIMIT);
  std::vector<char> failed(update_files.size(), 1);
  std::vector<std::string> failures(update_files.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> not_started{0};
  std::mutex error_mutex;
  std::exception_ptr first_error;
  auto worker = [&] {
    for (std::size_t index = next++; index < update_files.size(); index = next++) {
      const UpdateFile& file = update_files[index];
      if (policy.end_by && std::chrono::steady_clock::now() >= *policy.end_by) {
        ++not_started;
        failures[index] = Text::printable(file.url) + ": not started within the update's time of " +
                          duration_text(policy.update_time_limit);
        continue;
      }
      try {
        const DownloadCheck check = [&file](const std::string& body) { return update_file_error(file, body); };
        failed[index] = download({file.url, file.local_path}, true, data_policy, check, &failures[index]) ? 1 : 0;
      } catch (...) {
        std::lock_guard lock(error_mutex);
        if (!first_error) first_error = std::current_exception();
      }
    }
  };
  {
    // On the shared threads, which are made ready for what a download does on first use.
    TaskGroup threads;
    const std::size_t count = std::min(DOWNLOAD_THREADS, update_files.size());
    std::size_t started = 0;
    try {
      for (; started < count; ++started) threads.run(worker);
    } catch (const ThreadNotStarted& refused) {
      // Under a limit of processes the files are shared out among the threads that did start,
      // or downloaded here when none did.
      SharedThreads::say_threads_short(refused, started);
      if (started == 0) worker();
    } catch (...) {
      // No memory for a task: the others stop after the download they are on, and the group
      // waits for them as it goes.
      next = update_files.size();
      throw;
    }
    threads.wait();
  }
  if (not_started > 0) {
    const std::size_t left = not_started;
    eprint("• The update has had its time of " + duration_text(policy.update_time_limit) + ": " + std::to_string(left) +
               (left == 1 ? " file wasn't" : " files weren't") + " downloaded.",
           "warning");
  }
  if (first_error) std::rethrow_exception(first_error);
  DownloadsDone done;
  done.successes = static_cast<int>(std::count(failed.begin(), failed.end(), 0));
  const auto first = std::find(failed.begin(), failed.end(), 1);
  if (first != failed.end()) done.first_failure = failures[static_cast<std::size_t>(first - failed.begin())];
  return done;
}

void add_unique(UpdateSet& update_files, UpdateFile file) {
  const auto same = [&file](const UpdateFile& other) {
    return other.url == file.url && other.local_path == file.local_path;
  };
  if (std::none_of(update_files.begin(), update_files.end(), same)) update_files.push_back(std::move(file));
}

// A text from a downloaded list as messages show it: quoted, with control characters (C0, DEL,
// C1) and the characters that reorder text on the screen escaped, as the console shows them,
// and every other character that a file name may not hold (is_hidden_character) escaped too.
std::string shown(const std::string& text) {
  const std::string printable = Text::printable(
      nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  std::string out;
  for (const char32_t c : Text::decode(printable)) {
    if (c >= 0x80 && is_hidden_character(c)) {
      out += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(c));
    } else {
      out += Text::encode(std::u32string_view(&c, 1));
    }
  }
  return out;
}

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Frees a digest context through the loaded library.
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { LazyLibraries::crypto().md_ctx_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext sha256_context() {
  const CryptoFunctions& api = LazyLibraries::crypto();
  DigestContext context(api.md_ctx_new());
  if (!context || api.digest_init_ex(context.get(), api.sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
  return context;
}

std::string hex_digest(EVP_MD_CTX* context) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  LazyLibraries::crypto().digest_final_ex(context, digest, &length);
  static const char* HEX = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += HEX[digest[i] >> 4];
    text += HEX[digest[i] & 0x0F];
  }
  return text;
}

std::string strip_trailing_slashes(std::string address) {
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

// Takes away each of `folders` that did not exist before the update (`existed` tells) and in
// which the update installed nothing but its hash.json, so the data still counts as missing.
void remove_folders_left_without_data(const std::vector<fs::path>& folders, const std::vector<char>& existed) {
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::error_code error;
    if (existed[i] || !fs::is_directory(folders[i], error)) continue;
    bool installed = false;
    for (fs::directory_iterator entry(folders[i], error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      if (entry->path().filename() != HASH_FILE) installed = true;
    }
    if (error || installed) continue;
    fs::remove(folders[i] / HASH_FILE, error);
    fs::remove(folders[i], error);
  }
}

// One entry of a hash.json as it stands: a name and, when its value is a text, that text.
struct ListedEntry {
  std::string name;
  std::optional<std::string> digest;
};

// Reads the entries of a hash.json's object in one pass, in the file's order, repeated names
// included; a value that is no text (a number, an object, a list) is passed over whole. Building
// an ordered_json object instead costs a search of the names so far for every name.
class DigestListReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<ListedEntry> entries;
  bool not_an_object = false;
  std::string error;  // the parser's message, when the text is no JSON

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool string(string_t& text) override {
    if (depth_ == 1 && !entries.empty()) entries.back().digest = std::move(text);
    return value();
  }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t& name) override {
    if (depth_ == 1) entries.push_back({std::move(name), std::nullopt});
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return refuse();
    return open();
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) override {
    // "[json.exception.parse_error.101] parse error at line 1, ..." without its code.
    error = problem.what();
    if (error.starts_with("[json.exception.")) error.erase(0, error.find("] ") + 2);
    return false;
  }

 private:
  bool value() { return depth_ > 0 || refuse(); }
  bool open() {
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  bool refuse() {
    not_an_object = true;
    return false;
  }

  int depth_ = 0;
};

// True when `digest` is a SHA-256 digest in hexadecimal: 64 digits, in either case.
bool is_sha256_digest(const std::string& digest) {
  return digest.size() == 64 &&
         std::all_of(digest.begin(), digest.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Warns that a listed file is left as it is because the user named it for the run.
void warn_kept_file(const fs::path& file) {
  eprint("• Leaving " + Text::printable(file.string()) +
             " as it is, as it's a file you named for this run: its published copy isn't downloaded.",
         "warning");
}

// Adds to `update_files` every file that `list` (the list of `hash_path`) names and that is
// missing beside it or has another digest; warns about each entry it skips, and passes over a
// name that something other than a file holds beside it, or that names one of `kept_files`.
// Returns the number of listed files passed over.
int add_listed_files(const DigestList& list, const fs::path& hash_path, const std::string& download_url,
                     DataFileKind kind, UpdateSet& update_files, const std::vector<fs::path>& kept_files) {
  const fs::path local_path = hash_path.parent_path();
  for (const auto& [name, warning] : list.warnings) eprint(warning, "warning");
  int skipped = static_cast<int>(list.listed - list.entries.size());
  for (const DigestEntry& entry : list.entries) {
    const fs::path local_file = local_path / entry.name;
    bool wanted = true;
    std::error_code error;
    const fs::file_type type = fs::status(local_file, error).type();
    if (type != fs::file_type::not_found && type != fs::file_type::regular && type != fs::file_type::none) {
      // Only a file is read or replaced: a folder of that name is left alone, the rest go on.
      const std::string what = type == fs::file_type::directory ? "a folder" : "something other than a file";
      eprint("• Ignoring " + shown(entry.name) + " in " + Text::printable(hash_path.string()) + ", as " + what +
                 " of that name is in the way.",
             "warning");
      ++skipped;
      continue;
    }
    if (type != fs::file_type::not_found) {
      try {
        wanted = sha256_file(local_file) != entry.sha256;
      } catch (const std::exception& error) {
        report_file_error(error);
        throw;
      }
    }
    if (wanted && is_one_of_files(local_file, kept_files)) {
      warn_kept_file(local_file);
      ++skipped;
      continue;
    }
    if (wanted) add_unique(update_files, {download_url + "/" + entry.name, local_file.string(), entry.sha256, kind});
  }
  return skipped;
}

// Reads the hash.json at `hash_path` that an earlier update left, into `list`: the empty text, or
// why it can't be used. A file that cannot be read is reported and its error thrown.
std::string read_local_digest_list(const fs::path& hash_path, DigestList& list) {
  std::string text;
  try {
    text = read_text(hash_path);
  } catch (const std::exception& error) {
    report_file_error(error);
    throw;
  }
  return read_digest_list(text, hash_path.string(), list);
}

}  // namespace

bool is_safe_file_name(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > MAX_FILE_NAME_BYTES) return false;
  // The list would be fetched over itself, as a data file.
  if (lower_case(name) == HASH_FILE) return false;
  bool plain_ascii = true;
  for (std::size_t n = 0; n < name.size(); ++n) {
    const auto c = static_cast<unsigned char>(name[n]);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    // U+0080 to U+009F, the C1 controls.
    if (c == 0xC2 && n + 1 < name.size() && static_cast<unsigned char>(name[n + 1]) <= 0x9F) return false;
    if (c >= 0x80) plain_ascii = false;
  }
  if (!plain_ascii) {
    const std::u32string characters = Text::decode(name);
    if (std::any_of(characters.begin(), characters.end(), is_hidden_character)) return false;
  }
  const bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  return !drive;
}

std::string sha256_file(const fs::path& path) {
  // Made at the first piece, so that a file that cannot be opened is reported as such first.
  DigestContext context;
  try {
    read_file_in_pieces(path, [&context](std::string_view piece) {
      if (!context) context = sha256_context();
      LazyLibraries::crypto().digest_update(context.get(), piece.data(), piece.size());
    });
  } catch (const FileReadError& error) {
    raise_read_error(error, path);
  }
  if (!context) context = sha256_context();
  return hex_digest(context.get());
}

std::string sha256_text(std::string_view bytes) {
  DigestContext context = sha256_context();
  LazyLibraries::crypto().digest_update(context.get(), bytes.data(), bytes.size());
  return hex_digest(context.get());
}

std::string read_digest_list(const std::string& bytes, const std::string& hash_path, DigestList& list) {
  list = DigestList();
  if (bytes.empty()) return "the file is empty";
  DigestListReader reader;
  nlohmann::json::sax_parse(bytes, &reader);
  if (reader.not_an_object) return "it isn't a JSON object";
  if (!reader.error.empty()) return "it isn't valid JSON (" + reader.error + ")";

  // Each name once, in the order it first stands, with every place it stands.
  std::unordered_map<std::string_view, std::size_t> first_of;
  std::vector<std::vector<const ListedEntry*>> by_name;
  first_of.reserve(reader.entries.size());
  for (const ListedEntry& entry : reader.entries) {
    const auto [found, added] = first_of.try_emplace(entry.name, by_name.size());
    if (added) by_name.emplace_back();
    by_name[found->second].push_back(&entry);
  }
  list.listed = by_name.size();
  const std::string in_list = " in " + Text::printable(hash_path);
  for (const std::vector<const ListedEntry*>& places : by_name) {
    const std::string& name = places.front()->name;
    const auto refuse = [&](const std::string& why) {
      list.warnings.emplace_back(name, "• Ignoring " + shown(name) + in_list + ", as " + why + ".");
    };
    if (!is_safe_file_name(name)) {
      list.warnings.emplace_back(name, "• Ignoring the unsafe file name " + shown(name) + in_list + ".");
      continue;
    }
    const auto same_digest = [&places](const ListedEntry* entry) {
      const std::optional<std::string>& first = places.front()->digest;
      return entry->digest.has_value() == first.has_value() &&
             (!first || lower_case(*entry->digest) == lower_case(*first));
    };
    if (!std::all_of(places.begin(), places.end(), same_digest)) {
      // Which of two digests is the published file's can't be told: neither is trusted.
      refuse("it's listed " + std::to_string(places.size()) + " times with different digests");
      continue;
    }
    if (places.size() > 1) {
      list.warnings.emplace_back(name, "• " + shown(name) + " is listed " + std::to_string(places.size()) + " times" +
                                           in_list + ", each time with the same digest.");
    }
    const std::optional<std::string>& digest = places.front()->digest;
    if (!digest) {
      refuse("its digest isn't a text");
    } else if (!is_sha256_digest(*digest)) {
      refuse("its digest isn't a SHA-256 digest of 64 hexadecimal digits");
    } else {
      // Digests are compared in lower case, as the download check compares them.
      list.entries.push_back({name, lower_case(*digest)});
    }
  }
  if (list.listed > 0 && list.entries.empty()) {
    return "none of the " + std::to_string(list.listed) + (list.listed == 1 ? " file" : " files") +
           " it lists can be used";
  }
  return "";
}

std::string digest_list_error(const std::string& bytes) {
  DigestList list;
  return read_digest_list(bytes, HASH_FILE, list);
}

std::string update_file_error(const UpdateFile& file, const std::string& bytes) {
  const std::string shape_error = data_file_error(file.kind, bytes);
  if (!shape_error.empty()) return shape_error;
  // Without a digest there would be nothing to check the file against.
  if (is_sha256_digest(file.sha256) && sha256_text(bytes) == lower_case(file.sha256)) return "";
  return "its SHA-256 digest isn't the one that " + HASH_FILE + " gives";
}

FolderUpdate check_folder(const fs::path& local_path, DataFileKind kind, const std::string& download_url,
                          UpdateSet update_files, const DownloadPolicy& policy,
                          const std::vector<fs::path>& kept_files) {
  const std::string update_name = std::string(data_file_words(kind)) + "s";
  // The folder is made by the download that puts a file into it: a missing data folder is what
  // makes the program offer the download, so a failed one must not leave an empty folder behind.
  const std::string checking = "• Checking for updated " + update_name + "...";
  // The progress line is rewritten in place only when nothing stands below it.
  const ProgressLine progress(checking);
  const fs::path hash_path = local_path / HASH_FILE;
  const std::string shown_hash_path = Text::printable(hash_path.string());
  FolderUpdate result;
  const auto add_listed = [&](const DigestList& list, UpdateSet& files) {
    result.skipped = add_listed_files(list, hash_path, download_url, kind, files, kept_files);
  };

  std::error_code error;
  const fs::file_type hash_type = fs::status(hash_path, error).type();
  const bool not_a_file =
      hash_type != fs::file_type::not_found && hash_type != fs::file_type::regular && hash_type != fs::file_type::none;
  if (not_a_file || is_one_of_files(hash_path, kept_files)) {
    // The list could never take its place, and nothing stands in for it.
    result.update_files = std::move(update_files);
    result.digest_list_failed = true;
    const std::string why = not_a_file ? " isn't a file" : " is a file you named for this run";
    result.failure = shown_hash_path + why + ", so the list of digests can't be kept there";
    eprint(shown_hash_path + why + ", can't update " + update_name + ".", "warning");
    progress.done(checking + " done.");
    return result;
  }
  // The entries are checked before the new list is kept, so a list that breaks the check never
  // replaces the one of an earlier update.
  UpdateSet checked = update_files;
  const DownloadCheck check_entries = [&](const std::string& bytes) {
    DigestList list;
    const std::string refusal = read_digest_list(bytes, hash_path.string(), list);
    if (refusal.empty()) {
      add_listed(list, checked);
    } else {
      // A list of no usable entry says why of each.
      for (const auto& [name, warning] : list.warnings) eprint(warning, "warning");
    }
    return refusal;
  };
  result.digest_list_failed = download({download_url + "/" + HASH_FILE, hash_path.string()}, false,
                                       limited_to(policy, DIGEST_LIST_DOWNLOAD_LIMIT), check_entries, &result.failure);
  if (!result.digest_list_failed) {
    result.update_files = std::move(checked);
  } else if (fs::is_regular_file(hash_path, error)) {
    result.update_files = std::move(update_files);
    DigestList list;
    const std::string refusal = read_local_digest_list(hash_path, list);
    if (!refusal.empty()) {
      eprint(shown_hash_path + " isn't a valid list of digests, can't update " + update_name + ".", "warning");
    } else {
      add_listed(list, result.update_files);
    }
  } else {
    result.update_files = std::move(update_files);
    eprint(shown_hash_path + " doesn't exist, can't update " + update_name + ".", "warning");
  }

  progress.done(checking + " done.");
  return result;
}

bool download_published_file(DataFileKind kind, const std::string& name, const fs::path& folder,
                             const std::string& base_address, const DownloadPolicy& policy,
                             const std::vector<fs::path>& kept_files) {
  const std::string download_url =
      strip_trailing_slashes(base_address) + "/" + std::string(data_file_download_folder(kind));
  const fs::path hash_path = folder / HASH_FILE;
  std::error_code error;
  const bool existed = fs::is_directory(folder, error);
  const auto fail = [&](const std::string& warning) {
    if (!warning.empty()) eprint(warning, "warning");
    remove_folders_left_without_data({folder}, {static_cast<char>(existed ? 1 : 0)});
    return true;
  };
  for (const fs::path& place : {hash_path, folder / name}) {
    if (is_one_of_files(place, kept_files)) {
      return fail("• " + Text::printable(place.string()) +
                  " is a file you named for this run, which Pellix never writes over, so nothing is downloaded.");
    }
  }

  DigestList list;
  std::string refusal = "it can't be fetched";
  const fs::file_type hash_type = fs::status(hash_path, error).type();
  if (hash_type == fs::file_type::not_found || hash_type == fs::file_type::regular) {
    const DownloadCheck check = [&](const std::string& bytes) {
      refusal = read_digest_list(bytes, hash_path.string(), list);
      return refusal;
    };
    if (download({download_url + "/" + HASH_FILE, hash_path.string()}, false,
                 limited_to(policy, DIGEST_LIST_DOWNLOAD_LIMIT), check) &&
        fs::is_regular_file(hash_path, error)) {
      refusal = read_local_digest_list(hash_path, list);
    }
  }
  for (const auto& [listed_name, warning] : list.warnings) {
    if (listed_name == name) eprint(warning, "warning");
  }
  const auto entry = std::find_if(list.entries.begin(), list.entries.end(),
                                  [&name](const DigestEntry& listed) { return listed.name == name; });
  if (!refusal.empty() || entry == list.entries.end()) {
    return fail("• " + shown(name) + " has no digest in " + Text::printable(download_url + "/" + HASH_FILE) +
                " to check a download against, so it isn't downloaded.");
  }

  const UpdateFile file{download_url + "/" + name, (folder / name).string(), entry->sha256, kind};
  if (fs::is_regular_file(file.local_path, error) && sha256_file(file.local_path) == file.sha256) return false;
  const DownloadCheck check = [&file](const std::string& body) { return update_file_error(file, body); };
  if (download({file.url, file.local_path}, false, limited_to(policy, DATA_FILE_DOWNLOAD_LIMIT), check))
    return fail("");
  return false;
}

UpdateSet get_updates(const fs::path& local_path, DataFileKind kind, const std::string& download_url,
                      UpdateSet update_files, const DownloadPolicy& policy) {
  return check_folder(local_path, kind, download_url, std::move(update_files), policy).update_files;
}

std::string update_base_address(const Config& config, const UserInput* gui_input) {
  if (gui_input != nullptr && !gui_input->user_clone_list_metadata_download_location.empty())
    return strip_trailing_slashes(gui_input->user_clone_list_metadata_download_location);
  if (config.user_input.dev_mode) return strip_trailing_slashes(CLONE_LIST_METADATA_DEV_DOWNLOAD_LOCATION);
  if (!config.clone_list_metadata_download_location.empty())
    return strip_trailing_slashes(config.clone_list_metadata_download_location);
  return strip_trailing_slashes(CLONE_LIST_METADATA_DOWNLOAD_LOCATION);
}

UpdateTargets update_targets(const Config& config, const std::string& base_address) {
  return UpdateTargets{.base_address = base_address,
                       .config_file = config.config_file,
                       .path_clone_list = config.path_clone_list,
                       .path_metadata = config.path_metadata,
                       .path_mia = config.path_mia,
                       .path_ra = config.path_ra,
                       .kept_files = user_named_files(config)};
}

UpdateResult run_update(const UpdateTargets& targets, const DownloadPolicy& update_policy) {
  UpdateResult result;
  const std::string base = strip_trailing_slashes(targets.base_address);
  // One deadline for every download of the update, however many come one after another.
  DownloadPolicy policy = update_policy;
  const auto end_by = std::chrono::steady_clock::now() + policy.update_time_limit;
  if (!policy.end_by || end_by < *policy.end_by) policy.end_by = end_by;

  const std::string program_data = "• Downloading " + Font::b + CONFIG_FILE + Font::be + "... ";
  // Rewritten with "done." only when no warning or progress line stands below it.
  const ProgressLine program_data_line(program_data);
  const auto note_failure = [&result](const std::string& failure) {
    if (result.first_failure.empty()) result.first_failure = failure;
  };
  if (is_one_of_files(targets.config_file, targets.kept_files)) {
    warn_kept_file(targets.config_file);
    ++result.skipped;
  } else {
    ++result.downloads;
    std::string failure;
    if (!download({base + "/" + CONFIG_FILE, targets.config_file.string()}, false,
                  limited_to(policy, PROGRAM_DATA_DOWNLOAD_LIMIT), program_data_error, &failure)) {
      program_data_line.done(program_data.substr(0, program_data.size() - 1) + " done.");
      ++result.successes;
    }
    note_failure(failure);
  }

  const std::vector<fs::path> folders = {targets.path_clone_list, targets.path_metadata, targets.path_mia,
                                         targets.path_ra};
  std::vector<char> existed;
  for (const fs::path& folder : folders) {
    std::error_code error;
    existed.push_back(fs::is_directory(folder, error) ? 1 : 0);
  }

  UpdateSet update_files;
  const auto check = [&](const fs::path& local_path, DataFileKind kind, const std::string& folder) {
    FolderUpdate folder_update =
        check_folder(local_path, kind, base + "/" + folder, std::move(update_files), policy, targets.kept_files);
    update_files = std::move(folder_update.update_files);
    result.skipped += folder_update.skipped;
    if (folder_update.digest_list_failed) {
      ++result.failed_digest_lists;
      note_failure(folder_update.failure);
    }
  };
  check(targets.path_clone_list, DataFileKind::clone_list, "clonelists");
  check(targets.path_metadata, DataFileKind::metadata, "metadata");
  check(targets.path_mia, DataFileKind::mia, "mias");
  check(targets.path_ra, DataFileKind::retroachievements, "retroachievements");

  result.downloads += static_cast<int>(update_files.size());
  if (!update_files.empty()) {
    eprint("• Downloading " + std::to_string(result.downloads) + " files...");
    const DownloadsDone done = download_all(update_files, policy);
    result.successes += done.successes;
    note_failure(done.first_failure);
  }
  remove_folders_left_without_data(folders, existed);
  // A hash.json that could not be had is a file the update tried and did not get.
  result.downloads += result.failed_digest_lists;

  // A summary in green would say all went well.
  const std::string_view level = result.failed() ? "warning" : "success";
  if (result.downloads == 1 && result.successes == 1) {
    eprint("\n• Done. Downloaded 1 file.", level);
  } else {
    eprint(
        "\n• Done. Downloaded " + std::to_string(result.successes) + "/" + std::to_string(result.downloads) + " files.",
        level);
  }
  if (result.successes < result.downloads) eprint("• Some files failed to download.", "error");
  if (result.skipped > 0) {
    eprint("• " + std::to_string(result.skipped) +
               (result.skipped == 1 ? " listed file wasn't" : " listed files weren't") +
               " installed; the warnings above say why.",
           "error");
  }
  eprint();
  return result;
}

std::string update_failure_reason(const UpdateResult& result) {
  std::vector<std::string> parts;
  const int failures = result.downloads - result.successes;
  if (failures > 0) {
    std::string text;
    if (result.downloads == 1) {
      text = "the file couldn't be downloaded";
    } else if (failures == result.downloads) {
      text = "none of the " + std::to_string(failures) + " files could be downloaded";
    } else {
      text = std::to_string(failures) + " of the " + std::to_string(result.downloads) + " files" +
             (failures == 1 ? " wasn't" : " weren't") + " downloaded";
    }
    if (!result.first_failure.empty()) text += (failures == 1 ? ": " : "; the first: ") + result.first_failure;
    parts.push_back(text);
  }
  if (result.skipped > 0) {
    parts.push_back(std::to_string(result.skipped) +
                    (result.skipped == 1 ? " listed file was passed over" : " listed files were passed over") +
                    " (the console says why)");
  }
  return Text::join(parts, "; ");
}

UpdateResult update_clonelists_metadata(const Config& config, const UserInput* gui_input, bool no_exit,
                                        const DownloadPolicy& policy) {
  const UpdateResult result = run_update(update_targets(config, update_base_address(config, gui_input)), policy);
  if (!no_exit) exit_run(result.failed() ? 1 : 0, gui_input != nullptr, update_failure_reason(result));
  return result;
}
