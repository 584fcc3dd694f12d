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

// The name of the list of digests in each folder.
inline const std::string HASH_FILE_NAME = "hash.json";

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
  // The files that the user named for the run (user_named_files): never written over.
  std::vector<std::filesystem::path> kept_files;
};

// What an update came to: the number of files it tried (the program-data file, every data file
// and every hash.json that could not be had), the number that it downloaded, the number of
// folders whose hash.json could not be had, the number of listed files that it passed over
// (refused entries, names held by a folder or by a file the user named), and why the first
// failure failed.
struct UpdateResult {
  int downloads = 0;
  int successes = 0;
  int failed_digest_lists = 0;
  int skipped = 0;
  std::string first_failure;  // the address and what went wrong, as download() gives it

  // True when anything listed was neither installed nor current already.
  bool failed() const { return successes < downloads || failed_digest_lists > 0 || skipped > 0; }
};

// Why the update failed, in a sentence's worth of words for the window (how many files failed
// and why the first did, how many listed files were passed over); empty when it did not.
std::string update_failure_reason(const UpdateResult& result);

// Updates the data files from the download location and prints the summary. Every downloaded
// file (the program data, each hash.json, each data file) replaces its local file only when it
// passes its check; a refused file counts as a failed download; a file the run's options name
// is never written over. Unless `no_exit` is set, ends the run afterwards, with status 1 when
// anything listed was neither installed nor current (UpdateResult::failed) and 0 otherwise
// (exit_run, with update_failure_reason: ExitPellix when `gui_input` is given, the window
// application's run options; ExitStatus on the command line, where it is null); with `no_exit`
// returns what the update came to. A local file that cannot be read is reported and its error
// thrown.
UpdateResult update_clonelists_metadata(const Config& config, const UserInput* gui_input, bool no_exit = false,
                                        const DownloadPolicy& policy = {});

// The base address: the window's setting in a window run, the development location in
// development mode, else the program data's location; trailing "/" removed.
std::string update_base_address(const Config& config, const UserInput* gui_input);

// The local folders of `config` with `base_address`, and the files its run's options name.
UpdateTargets update_targets(const Config& config, const std::string& base_address);

// The update itself, without ending the run: the program-data file, the four folders, the
// downloads on 10 threads and the summary, which counts every file tried (a hash.json that
// failed included) and says that files failed or were passed over when any were. A listed file
// that is one of `targets.kept_files` is passed over, and so is a hash.json that is one. Each kind of file is limited
// to its size (PROGRAM_DATA_DOWNLOAD_LIMIT, DIGEST_LIST_DOWNLOAD_LIMIT, DATA_FILE_DOWNLOAD_LIMIT) and to `policy`'s,
// and the whole update to `policy.update_time_limit`: a download running then is cut off, and those not started by then
// are not made and count as failed. A data folder that was missing exists afterwards only when a data file was
// installed in it. Throws what a local file error throws.
UpdateResult run_update(const UpdateTargets& targets, const DownloadPolicy& policy = {});

// What the check of one folder came to: the update set with the folder's files added, whether
// its hash.json failed to download (an earlier one may still have been used) and why, and the
// number of listed files passed over.
struct FolderUpdate {
  UpdateSet update_files;
  bool digest_list_failed = false;
  std::string failure;
  int skipped = 0;
};

// Checks one folder: fetches `download_url`/hash.json into `local_path` (made only when the
// download succeeds) and returns `update_files` with a file added for every listed file that is
// missing locally or whose digest differs. The new hash.json replaces the old one only once its
// entries have been checked; when it fails to download or read_digest_list refuses it, the old
// one is used. The files are of `kind`, whose words name them in messages ("clone lists"). Each
// entry that read_digest_list passes over is warned about once and skipped, and so is a name
// that a folder (or anything but a file) holds locally, or that names one of `kept_files`; a
// hash.json that is no file, or is one of `kept_files`, fails.
FolderUpdate check_folder(const std::filesystem::path& local_path, DataFileKind kind, const std::string& download_url,
                          UpdateSet update_files, const DownloadPolicy& policy = {},
                          const std::vector<std::filesystem::path>& kept_files = {});

// check_folder's update set alone.
UpdateSet get_updates(const std::filesystem::path& local_path, DataFileKind kind, const std::string& download_url,
                      UpdateSet update_files, const DownloadPolicy& policy = {});

// True when `name` names a data file inside the folder it is joined to: not empty, not "." or
// "..", without "/" or "\", not absolute, without a drive prefix ("C:"), without control
// characters (C0, DEL and C1, which would name another file than the list shows, or garble the
// console), without format characters (Unicode category Cf: the bidirectional controls such as
// U+202E, which show a name as another, zero-width characters) or line and paragraph
// separators, not the folder's list of digests (HASH_FILE_NAME, in any case), and no longer than
// MAX_FILE_NAME_BYTES (the system would refuse it). Dots inside a name ("a..b.json") are fine.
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
// that digest. Neither the hash.json nor the file is written when it is one of `kept_files`.
// Returns true when it FAILED (no usable digest, a kept file in the way, or the download
// failed), with warnings that say why; a folder that it made and that got no file is taken away
// again. Throws what a local file error throws.
bool download_published_file(DataFileKind kind, const std::string& name, const std::filesystem::path& folder,
                             const std::string& base_address, const DownloadPolicy& policy = {},
                             const std::vector<std::filesystem::path>& kept_files = {});

// The SHA-256 digest of a file's bytes in lower-case hexadecimal, read 4096 bytes at a time.
// Throws std::filesystem::filesystem_error when the file cannot be read.
std::string sha256_file(const std::filesystem::path& path);

// The SHA-256 digest of `bytes` in lower-case hexadecimal.
std::string sha256_text(std::string_view bytes);
