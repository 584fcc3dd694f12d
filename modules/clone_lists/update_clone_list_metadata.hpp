#pragma once
// The updater of the program data, clone lists, metadata, MIA and RetroAchievements files: it
// compares the SHA-256 digest of each local file with the digest that the download location
// publishes in each folder's hash.json, and downloads the files that differ or are missing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "modules/data_files.hpp"
#include "modules/download.hpp"

struct Config;
struct UserInput;

// The development download location, of the same layout as the default one: the data under
// development, used in development mode.
inline const std::string CLONE_LIST_METADATA_DEV_DOWNLOAD_LOCATION =
    "https://raw.githubusercontent.com/pellix-project/pellix-data/dev";

// The largest hash.json a download accepts: a list of names and digests of some kilobytes.
inline constexpr std::uint64_t DIGEST_LIST_DOWNLOAD_LIMIT = 4ull << 20;

// The longest file name that a hash.json may give, in bytes: the longest name a file can have
// on the common file systems.
inline constexpr std::size_t MAX_FILE_NAME_BYTES = 255;

// One file of an update: where it comes from and goes, the digest that its folder's hash.json
// publishes for it and its kind; the download replaces the local file only when its bytes have
// the kind's shape and that digest.
struct UpdateFile {
  std::string url;
  std::string local_path;
  std::string sha256;
  DataFileKind kind = DataFileKind::clone_list;

  auto operator<=>(const UpdateFile&) const = default;
};

// The files an update downloads, in the order they were found; no two share a remote address
// and local path.
using UpdateSet = std::vector<UpdateFile>;

// What an update fetches from and where it writes.
struct UpdateTargets {
  std::string base_address;  // without a trailing "/"
  std::filesystem::path config_file;
  std::filesystem::path path_clone_list;
  std::filesystem::path path_metadata;
  std::filesystem::path path_mia;
  std::filesystem::path path_ra;
};

// What an update came to: the number of downloads tried (the program-data file included), the
// number that succeeded, and the number of folders whose hash.json could not be downloaded.
struct UpdateResult {
  int downloads = 0;
  int successes = 0;
  int failed_digest_lists = 0;

  // True when any step of the update failed.
  bool failed() const { return successes < downloads || failed_digest_lists > 0; }
};

// Updates the data files from the download location and prints the summary. Every downloaded
// file (the program data, each hash.json, each data file) replaces its local file only when it
// passes its check; a refused file counts as a failed download. Unless `no_exit` is set, ends
// the run afterwards, with status 1 when any step failed and 0 otherwise (exit_run: ExitPellix
// when `gui_input` is given, the window application's run options; ExitStatus on the command
// line, where it is null); with `no_exit` returns what the update came to. A local file that
// cannot be read is reported and its error thrown.
UpdateResult update_clonelists_metadata(const Config& config, const UserInput* gui_input, bool no_exit = false,
                                        const DownloadPolicy& policy = {});

// The base address: the window's setting in a window run, the development location in
// development mode, else the program data's location; trailing "/" removed.
std::string update_base_address(const Config& config, const UserInput* gui_input);

// The local folders of `config` with `base_address`.
UpdateTargets update_targets(const Config& config, const std::string& base_address);

// The update itself, without ending the run: the program-data file, the four folders, the
// downloads on 10 threads and the summary, which says that files failed when any step failed
// (a hash.json included). Each kind of file is limited to its size (PROGRAM_DATA_DOWNLOAD_LIMIT,
// DIGEST_LIST_DOWNLOAD_LIMIT, DATA_FILE_DOWNLOAD_LIMIT) and to `policy`'s, and the whole update
// to `policy.update_time_limit`: a download running then is cut off, and those not started by
// then are not made and count as failed. A data folder that was missing exists afterwards only
// when a data file was installed in it. Throws what a local file error throws.
UpdateResult run_update(const UpdateTargets& targets, const DownloadPolicy& policy = {});

// What the check of one folder came to: the update set with the folder's files added, and
// whether its hash.json failed to download (an earlier one may still have been used).
struct FolderUpdate {
  UpdateSet update_files;
  bool digest_list_failed = false;
};

// Checks one folder: fetches `download_url`/hash.json into `local_path` (made only when the
// download succeeds) and returns `update_files` with a file added for every listed file that is
// missing locally or whose digest differs. The new hash.json replaces the old one only once its
// entries have been checked; when it fails to download or read_digest_list refuses it, the old
// one is used. The files are of `kind`, whose words name them in messages ("clone lists"). Each
// entry that read_digest_list passes over is warned about once and skipped, and so is a name
// that a folder (or anything but a file) holds locally; a hash.json that is no file fails.
FolderUpdate check_folder(const std::filesystem::path& local_path, DataFileKind kind, const std::string& download_url,
                          UpdateSet update_files, const DownloadPolicy& policy = {});

// check_folder's update set alone.
UpdateSet get_updates(const std::filesystem::path& local_path, DataFileKind kind, const std::string& download_url,
                      UpdateSet update_files, const DownloadPolicy& policy = {});

// True when `name` names a file inside the folder it is joined to: not empty, not "." or "..",
// without "/" or "\", not absolute, without a drive prefix ("C:"), without control characters
// (C0, DEL and C1, which would name another file than the list shows, or garble the console), and no longer
// than MAX_FILE_NAME_BYTES (the system would refuse it). Dots inside a name ("a..b.json") are
// fine.
bool is_safe_file_name(const std::string& name);

// One usable entry of a hash.json: a file name and its SHA-256 digest in lower case.
struct DigestEntry {
  std::string name;
  std::string sha256;

  auto operator<=>(const DigestEntry&) const = default;
};

// A hash.json as an update may use it: its usable entries in the file's order, each name once,
// and the warnings about the entries it passes over, each with the name it is about.
struct DigestList {
  std::vector<DigestEntry> entries;
  std::vector<std::pair<std::string, std::string>> warnings;  // name, warning text
  std::size_t listed = 0;                                     // the names the file lists, each counted once
};

// Reads a hash.json into `list` in one pass over `bytes`, in time linear in their length (an
// ordered_json object would search every name so far for each name). An entry is used when its
// name is safe (is_safe_file_name) and its digest is a text of 64 hexadecimal digits; a name
// listed more than once is used only when every listing gives it the same digest (which of
// two digests is the published file's can't be told). `hash_path` names the file in warnings.
// Returns the empty text, or why the list may not be used: it isn't valid JSON, isn't an object,
// or lists names of which none can be used (an empty object lists none and may be used).
std::string read_digest_list(const std::string& bytes, const std::string& hash_path, DigestList& list);

// Why `bytes` may not replace a hash.json (read_digest_list), or the empty text.
std::string digest_list_error(const std::string& bytes);

// Why `bytes` may not replace the local file of `file`: not of its kind's shape, or without the
// digest that hash.json gives (compared without regard to case; a file without a digest of 64
// hexadecimal digits is never accepted); the empty text when they may.
std::string update_file_error(const UpdateFile& file, const std::string& bytes);

// Puts the published copy of one data file of `kind`, the file `name` of the kind's folder under
// `base_address`, into `folder`, checked as an update checks its files: the folder's hash.json
// is fetched first and kept beside the file as an update keeps it (the one an earlier update left
// stands in when it can't be fetched), and only a copy of the kind's shape with the digest it
// gives for `name` takes the place of the local file, which is left alone when it already has
// that digest. Returns true when it FAILED (no usable digest, or the download failed), with
// warnings that say why; a folder that it made and that got no file is taken away again. Throws
// what a local file error throws.
bool download_published_file(DataFileKind kind, const std::string& name, const std::filesystem::path& folder,
                             const std::string& base_address, const DownloadPolicy& policy = {});

// The SHA-256 digest of a file's bytes in lower-case hexadecimal, read 4096 bytes at a time.
// Throws std::filesystem::filesystem_error when the file cannot be read.
std::string sha256_file(const std::filesystem::path& path);

// The SHA-256 digest of `bytes` in lower-case hexadecimal.
std::string sha256_text(std::string_view bytes);
