#include "modules/clone_lists/update_clone_list_metadata.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/interruptible_pool.hpp"
#include "modules/config/config.hpp"
#include "modules/constants.hpp"
#include "modules/lazy_libraries.hpp"
#include "modules/user_input.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t DOWNLOAD_THREADS = 10;
const std::string HASH_FILE = "hash.json";

[[noreturn]] void throw_errno(const std::string& what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

std::string read_text(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_errno("cannot open file", path);
  std::string text;
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      errno = saved;
      throw_errno("cannot read file", path);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

// Prints a local file error the way the updater reports it, before the error travels on.
void report_file_error(const std::exception& error) { eprint(std::string("* Error: ") + error.what() + "\n", "error"); }

// Downloads every pair on up to 10 threads; returns how many succeeded. The first local file
// error of any thread is thrown once all threads have finished.
int download_all(const UpdateSet& update_files, const DownloadPolicy& policy) {
  const DownloadPolicy data_policy = limited_to(policy, DATA_FILE_DOWNLOAD_LIMIT);
  std::vector<char> failed(update_files.size(), 1);
  std::atomic<std::size_t> next{0};
  std::mutex error_mutex;
  std::exception_ptr first_error;
  auto worker = [&] {
    for (std::size_t index = next++; index < update_files.size(); index = next++) {
      try {
        const UpdateFile& file = update_files[index];
        const DownloadCheck check = [&file](const std::string& body) { return update_file_error(file, body); };
        failed[index] = download({file.url, file.local_path}, true, data_policy, check) ? 1 : 0;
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
    try {
      for (std::size_t i = 0; i < count; ++i) threads.run(worker);
    } catch (...) {
      // A thread that can't be started: the others stop after the download they are on, and the
      // group waits for them as it goes.
      next = update_files.size();
      throw;
    }
    threads.wait();
  }
  if (first_error) std::rethrow_exception(first_error);
  return static_cast<int>(std::count(failed.begin(), failed.end(), 0));
}

void add_unique(UpdateSet& update_files, UpdateFile file) {
  const auto same = [&file](const UpdateFile& other) {
    return other.url == file.url && other.local_path == file.local_path;
  };
  if (std::none_of(update_files.begin(), update_files.end(), same)) update_files.push_back(std::move(file));
}

// A text from a downloaded list as messages show it: quoted, with control characters escaped.
std::string shown(const std::string& text) {
  return nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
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

// Parses a hash.json into `hashes`: the empty text, or why it is no list of digests (not valid
// JSON, or no object).
std::string parse_digest_list(const std::string& bytes, nlohmann::ordered_json& hashes) {
  const std::string parse_error = parse_json_bytes(bytes, hashes);
  if (!parse_error.empty()) return parse_error;
  return hashes.is_object() ? "" : "it isn't a JSON object";
}

// Adds to `update_files` every file that `hashes` (the object of `hash_path`) lists and that is
// missing beside it or has another digest; warns about each entry it skips.
void add_listed_files(const nlohmann::ordered_json& hashes, const fs::path& hash_path, const std::string& download_url,
                      DataFileKind kind, UpdateSet& update_files) {
  const fs::path local_path = hash_path.parent_path();
  const auto warn = [](const std::string& text) { eprint(text, "warning"); };
  for (const auto& [name, digest] : hashes.items()) {
    if (!is_safe_file_name(name)) {
      warn("• Ignoring the unsafe file name " + shown(name) + " in " + hash_path.string() + ".");
      continue;
    }
    if (!digest.is_string()) {
      warn("• Ignoring " + shown(name) + " in " + hash_path.string() + ", as its digest isn't a text.");
      continue;
    }
    const fs::path local_file = local_path / name;
    // Digests are compared in lower case, as the download check compares them.
    const std::string published = lower_case(digest.get<std::string>());
    bool wanted = true;
    if (fs::exists(local_file)) {
      try {
        wanted = sha256_file(local_file) != published;
      } catch (const std::exception& error) {
        report_file_error(error);
        throw;
      }
    }
    if (wanted) add_unique(update_files, {download_url + "/" + name, local_file.string(), published, kind});
  }
}

}  // namespace

bool is_safe_file_name(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > MAX_FILE_NAME_BYTES) return false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  const bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  return !drive;
}

std::string sha256_file(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_errno("cannot open file", path);
  DigestContext context;
  try {
    context = sha256_context();
  } catch (...) {
    close(fd);
    throw;
  }
  unsigned char buffer[4096];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      errno = saved;
      throw_errno("cannot read file", path);
    }
    if (n == 0) break;
    LazyLibraries::crypto().digest_update(context.get(), buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return hex_digest(context.get());
}

std::string sha256_text(std::string_view bytes) {
  DigestContext context = sha256_context();
  LazyLibraries::crypto().digest_update(context.get(), bytes.data(), bytes.size());
  return hex_digest(context.get());
}

std::string digest_list_error(const std::string& bytes) {
  nlohmann::ordered_json hashes;
  return parse_digest_list(bytes, hashes);
}

std::string update_file_error(const UpdateFile& file, const std::string& bytes) {
  const std::string shape_error = data_file_error(file.kind, bytes);
  if (!shape_error.empty()) return shape_error;
  if (file.sha256.empty() || sha256_text(bytes) == lower_case(file.sha256)) return "";
  return "its SHA-256 digest isn't the one that " + HASH_FILE + " gives";
}

FolderUpdate check_folder(const fs::path& local_path, DataFileKind kind, const std::string& download_url,
                          UpdateSet update_files, const DownloadPolicy& policy) {
  const std::string update_name = std::string(data_file_words(kind)) + "s";
  // The folder is made by the download that puts a file into it: a missing data folder is what
  // makes the program offer the download, so a failed one must not leave an empty folder behind.
  const std::string checking = "• Checking for updated " + update_name + "...";
  // The progress line is rewritten in place only when nothing stands below it.
  const ProgressLine progress(checking);
  const fs::path hash_path = local_path / HASH_FILE;
  const auto add_listed = [&](const nlohmann::ordered_json& hashes, UpdateSet& files) {
    add_listed_files(hashes, hash_path, download_url, kind, files);
  };

  FolderUpdate result;
  // The entries are checked before the new list is kept, so a list that breaks the check never
  // replaces the one of an earlier update.
  UpdateSet checked = update_files;
  const DownloadCheck check_entries = [&](const std::string& bytes) {
    nlohmann::ordered_json hashes;
    const std::string error = parse_digest_list(bytes, hashes);
    if (error.empty()) add_listed(hashes, checked);
    return error;
  };
  result.digest_list_failed = download({download_url + "/" + HASH_FILE, hash_path.string()}, false,
                                       limited_to(policy, DIGEST_LIST_DOWNLOAD_LIMIT), check_entries);
  if (!result.digest_list_failed) {
    result.update_files = std::move(checked);
  } else if (fs::exists(hash_path)) {
    std::string text;
    try {
      text = read_text(hash_path);
    } catch (const std::exception& error) {
      report_file_error(error);
      throw;
    }
    nlohmann::ordered_json hashes = nlohmann::ordered_json::parse(text, nullptr, false);
    result.update_files = std::move(update_files);
    if (hashes.is_discarded() || !hashes.is_object()) {
      eprint(hash_path.string() + " isn't a valid list of digests, can't update " + update_name + ".", "warning");
    } else {
      add_listed(hashes, result.update_files);
    }
  } else {
    result.update_files = std::move(update_files);
    eprint(hash_path.string() + " doesn't exist, can't update " + update_name + ".", "warning");
  }

  progress.done(checking + " done.");
  return result;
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
                       .path_ra = config.path_ra};
}

UpdateResult run_update(const UpdateTargets& targets, const DownloadPolicy& policy) {
  UpdateResult result;
  const std::string base = strip_trailing_slashes(targets.base_address);

  const std::string program_data = "• Downloading " + Font::b + CONFIG_FILE + Font::be + "... ";
  // Rewritten with "done." only when no warning or progress line stands below it.
  const ProgressLine program_data_line(program_data);
  ++result.downloads;
  if (!download({base + "/" + CONFIG_FILE, targets.config_file.string()}, false,
                limited_to(policy, PROGRAM_DATA_DOWNLOAD_LIMIT), program_data_error)) {
    program_data_line.done(program_data.substr(0, program_data.size() - 1) + " done.");
    ++result.successes;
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
    FolderUpdate folder_update = check_folder(local_path, kind, base + "/" + folder, std::move(update_files), policy);
    update_files = std::move(folder_update.update_files);
    if (folder_update.digest_list_failed) ++result.failed_digest_lists;
  };
  check(targets.path_clone_list, DataFileKind::clone_list, "clonelists");
  check(targets.path_metadata, DataFileKind::metadata, "metadata");
  check(targets.path_mia, DataFileKind::mia, "mias");
  check(targets.path_ra, DataFileKind::retroachievements, "retroachievements");

  result.downloads += static_cast<int>(update_files.size());
  if (!update_files.empty()) {
    eprint("• Downloading " + std::to_string(result.downloads) + " files...");
    result.successes += download_all(update_files, policy);
  }
  remove_folders_left_without_data(folders, existed);

  // A summary in green would say all went well; a hash.json that failed is a failed file too.
  const std::string_view level = result.failed() ? "warning" : "success";
  if (result.downloads == 1 && result.successes == 1) {
    eprint("\n• Done. Downloaded 1 file.", level);
  } else {
    eprint(
        "\n• Done. Downloaded " + std::to_string(result.successes) + "/" + std::to_string(result.downloads) + " files.",
        level);
  }
  if (result.failed()) eprint("• Some files failed to download.", "error");
  eprint();
  return result;
}

UpdateResult update_clonelists_metadata(const Config& config, const UserInput* gui_input, bool no_exit,
                                        const DownloadPolicy& policy) {
  const UpdateResult result = run_update(update_targets(config, update_base_address(config, gui_input)), policy);
  if (!no_exit) exit_run(result.failed() ? 1 : 0, gui_input != nullptr);
  return result;
}
