/*
 * Updates data files from a small HTTP server run by the tests, then checks the files on disk, the
 * counts and the console text. RemoteLocation publishes folders with their hash.json lists,
 * LocalFolders supplies the local paths, and capture_update runs an update between the two. Tests
 * of get_updates stop earlier, at the set of files to fetch, while others call the list and file
 * checks directly. The remaining ones drive the entry function, which ends by throwing unless told
 * to return, or the built program as a child process. Publish first, then replace a list or add a
 * failing answer, then update.
 */
#include "modules/clone_lists/update_clone_list_metadata.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "clone_lists/clone_list_test_support.hpp"
#include "console_capture.hpp"
#include "http_test_server.hpp"
#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/config.hpp"
#include "modules/constants.hpp"
#include "modules/data_files.hpp"
#include "modules/input.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::HttpReply;
using test_support::HttpTestServer;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

using test_support::squash;

// Goes through a file and the program's own digest function. The tests that use it compare that
// function with itself, so the known values in MatchesKnownDigests are what tie it to real
// SHA-256.
std::string digest_of(const std::string& contents) {
  TempDir dir;
  write_file(dir / "f", contents);
  return sha256_file(dir / "f");
}

std::string repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// A small file that has the shape of every kind of data file, told apart by `note`.
std::string json_of(const std::string& note) { return "{\"" + note + "\": {}}"; }

// Program data that the start takes without a question or a warning.
std::string good_program_data(const std::string& marker = "") {
  // Parsed and written again with the key order kept, so equal markers give equal bytes. Tests
  // rely on that when they compare an installed file with a second call of this function.
  nlohmann::ordered_json data =
      nlohmann::ordered_json::parse(read_file(test_support::fixtures_dir() / "config" / "internal-config.json"));
  // The marker makes two versions that differ in content but are both accepted, which shows
  // whether the local or the published one is on disk.
  if (!marker.empty()) data["marker"] = marker;
  return data.dump(2);
}

// A download location on the local test server: each remote folder is a folder of `root`, with
// a hash.json written from the files put there.
class RemoteLocation {
 public:
  // The folders are served from the start but have no hash.json until one is published, so a test
  // that publishes nothing sees the lists fail. The program data is there at once, with the marker
  // "published".
  RemoteLocation() {
    for (const char* folder : {"config", "clonelists", "metadata", "mias", "retroachievements"}) {
      fs::create_directories(root_ / folder);
      server_.add_folder(std::string("/") + folder, root_ / folder);
    }
    put_config(good_program_data("published"));
  }

  HttpTestServer& server() { return server_; }
  std::string base() const { return server_.base_url(); }

  void put_config(const std::string& contents) { write_file(root_ / "config/internal-config.json", contents); }

  // Publishes `files` (name to contents) in `folder` with their digests.
  void publish(const std::string& folder, const std::map<std::string, std::string>& files) {
    // The files come from a sorted map and the object keeps insertion order, so hash.json lists
    // them by name. Expected update sets are written in that order.
    nlohmann::ordered_json hashes = nlohmann::ordered_json::object();
    for (const auto& [name, contents] : files) {
      write_file(root_ / folder / name, contents);
      hashes[name] = digest_of(contents);
    }
    // Replaces the list of an earlier call but leaves that call's files in the folder. With no
    // files it writes an empty object, which is a usable list that asks for nothing.
    write_file(root_ / folder / "hash.json", hashes.dump());
  }

  // Publishes an empty hash.json in every folder that has none yet: nothing more to update there.
  void publish_the_rest_empty() {
    for (const char* folder : {"clonelists", "metadata", "mias", "retroachievements"}) {
      // A folder that already has a list keeps it, so this is called after the folders a test
      // cares about are published.
      if (!fs::exists(root_ / folder / "hash.json")) publish(folder, {});
    }
  }

  // Publishes a hash.json of its own.
  void publish_hashes(const std::string& folder, const std::string& text) {
    // Writes the text as it is, valid or not, and touches no data file. It has to follow `publish`
    // for the same folder, which would otherwise overwrite it.
    write_file(root_ / folder / "hash.json", text);
  }

  std::string published(const std::string& folder, const std::string& name) const {
    return read_file(root_ / folder / name);
  }

  // Lets a test prove that a file wasn't asked for at all, which the local folder can't show.
  int requests_of(const std::string& path) const { return server_.request_count(path); }

 private:
  // The order of the members matters: `root_` is initialised from `dir_`, so `dir_` comes first,
  // and the server comes last so that it is destroyed before the folder it serves.
  TempDir dir_;
  fs::path root_ = dir_.path();
  HttpTestServer server_;
};

// A program folder's data folders.
struct LocalFolders {
  TempDir dir;
  // Names the paths without making any of them, so a test starts with no local folders unless it
  // writes a file. No files are kept back from the update.
  UpdateTargets targets(const std::string& base) const {
    return UpdateTargets{.base_address = base,
                         .config_file = dir / "config/internal-config.json",
                         .path_clone_list = dir / "clonelists",
                         .path_metadata = dir / "metadata",
                         .path_mia = dir / "mias",
                         .path_ra = dir / "retroachievements",
                         .kept_files = {}};
  }
};

struct Captured {
  UpdateResult result;
  std::string err;
};

Captured capture_update(const UpdateTargets& targets, const DownloadPolicy& policy = {}) {
  // The capture must begin before the update and end straight after it, as the progress lines and
  // warnings are written to standard error and are part of what is checked.
  testing::internal::CaptureStderr();
  Captured captured;
  captured.result = run_update(targets, policy);
  captured.err = testing::internal::GetCapturedStderr();
  return captured;
}

// True when the line that holds `line` begins with the sequence that overwrites the line above.
bool rewritten_in_place(const std::string& text, const std::string& line) {
  const std::size_t at = text.find(line);
  if (at == std::string::npos) return false;
  const std::size_t start = text.rfind('\n', at);
  // If no line break comes before the line, `start` is the largest value and `start + 1` wraps to
  // 0, so the length is `at` and the text from the very beginning is taken. Otherwise it is the
  // part between the last line break and the match.
  const std::string before = text.substr(start == std::string::npos ? 0 : start + 1, at - (start + 1));
  return before.find(Font::overwrite) != std::string::npos;
}

// True when the summary of an update is printed as a success (in green).
bool green_summary(const std::string& text) { return text.find(Font::success + "\n• Done.") != std::string::npos; }

// True when `part` stands in `text`, white space aside.
bool contains(const std::string& text, const std::string& part) {
  // Both texts lose their white space first, so a message still matches when a long temporary path
  // makes the console wrap it at an unexpected place.
  return squash(text).find(squash(part)) != std::string::npos;
}

}  // namespace

TEST(Sha256File, MatchesKnownDigests) {
  struct Case {
    std::string name;
    std::string contents;
    std::string expected;
  };
  // The third text needs more than one read: 1,000,000 bytes are 244 blocks of 4096 and a last one
  // of 576. A mistake in how blocks are joined or in the short last block would change the digest.
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"a million a's, many 4096-byte reads", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(digest_of(c.contents), c.expected);
    // The digest of a text in memory must agree with that of a file with the same bytes, as the
    // update compares the two kinds with the same published values.
    EXPECT_EQ(sha256_text(c.contents), c.expected);
  }
}

TEST(Sha256File, ThrowsWhenTheFileCannotBeRead) {
  TempDir dir;
  EXPECT_THROW(sha256_file(dir / "absent"), fs::filesystem_error);
  // On Linux a folder can be opened for reading and fails at the read itself. Without a check
  // there, it would pass for an empty file and give the digest of no bytes.
  fs::create_directories(dir / "folder.json");
  EXPECT_THROW(sha256_file(dir / "folder.json"), fs::filesystem_error);
}

// A listed name becomes part of a local path, so it must be a single component whose display
// matches its bytes. Names that are exactly "." or ".." are refused while dots inside a name are
// fine, and both kinds of slash and a drive prefix are refused on each platform. Letters of other
// scripts pass, as do names that begin with a dot.
TEST(SafeFileName, AcceptsOnlyOnePlainComponent) {
  struct Case {
    std::string name;
    bool safe;
  };
  // The length limit is 255 bytes: 250 letters and ".json" reach it and 251 pass it, while 126
  // two-byte letters and ".js" make 255 and 127 make 257. The name with a NUL is given its length,
  // or the text would end at "nul". The byte order mark stands in a literal of its own because the
  // b after it would be read as part of the hexadecimal escape.
  const Case cases[] = {
      {"Sony - PlayStation (Redump).json", true},
      {"Pok\xC3\xA9mon Mini.json", true},
      {".hidden.json", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../escape.json", false},
      {"a/../../b.json", false},
      {"sub/file.json", false},
      {"/etc/passwd", false},
      {"..\\escape.json", false},
      {"a\\b.json", false},
      {"tab\there.json", false},
      {"line\nbreak.json", false},
      {std::string("nul\0byte", 8), false},
      {"del\x7F.json", false},
      {"twin..dots.json", true},
      {"a..b.json", true},
      {"..json", true},
      {"ends in dots..", true},
      {"C:evil.json", false},
      {"c:\\Windows\\evil.json", false},
      {"C:", false},
      {"\\\\server\\share.json", false},
      {std::string(250, 'a') + ".json", true},
      {std::string(251, 'a') + ".json", false},
      // The limit counts bytes: 126 and 127 two-byte letters.
      {repeated("\xC3\xA9", 126) + ".js", true},
      {repeated("\xC3\xA9", 127) + ".js", false},
      // Format characters and separators: a name that shows as another, or on two lines.
      {"Rlo\xE2\x80\xAEnosj.exe", false},     // U+202E, right-to-left override
      {"Lri\xE2\x81\xA6x.json", false},       // U+2066, left-to-right isolate
      {"Zero\xE2\x80\x8Bwidth.json", false},  // U+200B, zero width space
      {"Joined\xE2\x80\x8D.json", false},     // U+200D, zero width joiner
      {"Mark\xE2\x80\x8E.json", false},       // U+200E, left-to-right mark
      {"Arabic\xD8\x9C.json", false},         // U+061C, Arabic letter mark
      {"\xEF\xBB\xBF"
       "bom.json",
       false},                                  // U+FEFF
      {"Soft\xC2\xADhyphen.json", false},       // U+00AD
      {"Tag\xF3\xA0\x80\x81.json", false},      // U+E0001, language tag
      {"Line\xE2\x80\xA8sep.json", false},      // U+2028
      {"Para\xE2\x80\xA9sep.json", false},      // U+2029
      {"\xE6\x97\xA5\xE6\x9C\xAC.json", true},  // letters of another script
      {"Non-break\xC2\xA0space.json", true},    // a space that shows as one
      // The folder's list of digests is no data file, in any case.
      {"hash.json", false},
      {"HASH.JSON", false},
      {"hash.json.json", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_safe_file_name(c.name), c.safe);
  }
}

// Finding updates doesn't install them: the changed file still has its old contents at the end.
// What does get written is hash.json, and a local file that the list doesn't name is left alone.
TEST(GetUpdates, AddsChangedAndMissingFilesOnly) {
  RemoteLocation remote;
  remote.publish("clonelists", {{"Current.json", "{\"same\": 1}\n"},
                                {"Changed.json", "{\"new\": 2}\n"},
                                {"Line Ends.json", "{\n\"a\": 1\n}\n"},
                                {"Missing (USA).json", "{}"}});
  TempDir local;
  write_file(local / "clonelists/Current.json", "{\"same\": 1}\n");
  write_file(local / "clonelists/Changed.json", "{\"old\": 1}\n");
  // The same JSON with Windows line ends. The digest covers the bytes as they are, so the file
  // counts as changed even though its values are equal.
  write_file(local / "clonelists/Line Ends.json", "{\r\n\"a\": 1\r\n}\r\n");
  write_file(local / "clonelists/Not Listed.json", "mine");
  const std::string url = remote.base() + "/clonelists";

  testing::internal::CaptureStderr();
  UpdateSet found = get_updates(local / "clonelists", DataFileKind::clone_list, url, {});
  std::string err = testing::internal::GetCapturedStderr();

  // In the order of hash.json, which lists the files by name, each with its published digest.
  const DataFileKind kind = DataFileKind::clone_list;
  // The addresses hold the names as listed, with spaces and brackets not yet escaped, so encoding
  // them is left to the later request.
  const UpdateSet expected = {
      {url + "/Changed.json", (local / "clonelists/Changed.json").string(), digest_of("{\"new\": 2}\n"), kind},
      {url + "/Line Ends.json", (local / "clonelists/Line Ends.json").string(), digest_of("{\n\"a\": 1\n}\n"), kind},
      {url + "/Missing (USA).json", (local / "clonelists/Missing (USA).json").string(), digest_of("{}"), kind},
  };
  EXPECT_EQ(found, expected);
  EXPECT_EQ(read_file(local / "clonelists/hash.json"), remote.published("clonelists", "hash.json"));
  EXPECT_EQ(read_file(local / "clonelists/Not Listed.json"), "mine");
  EXPECT_EQ(read_file(local / "clonelists/Changed.json"), "{\"old\": 1}\n");
  EXPECT_TRUE(contains(err, "• Checking for updated clone lists...")) << err;
  EXPECT_TRUE(contains(err, "• Checking for updated clone lists... done.")) << err;
  // With nothing printed in between, the progress line is rewritten in place.
  EXPECT_TRUE(rewritten_in_place(err, "• Checking for updated clone lists... done.")) << err;
}

TEST(GetUpdates, ADigestInCapitalsStillMatchesTheLocalFile) {
  RemoteLocation remote;
  std::string digest = digest_of("{\"same\": 1}\n");
  // The conversion to unsigned char keeps the argument in the range that toupper accepts, whatever
  // the sign of char.
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The list is written by hand because `publish` would put the digest in lower case.
  remote.publish_hashes("clonelists", "{\"Current.json\": \"" + digest + "\"}");
  TempDir local;
  write_file(local / "clonelists/Current.json", "{\"same\": 1}\n");

  testing::internal::CaptureStderr();
  const UpdateSet found =
      get_updates(local / "clonelists", DataFileKind::clone_list, remote.base() + "/clonelists", {});
  testing::internal::GetCapturedStderr();
  // A comparison that minded the letter case would fetch this file again on each update, as a
  // download can't change how the list spells the digest.
  EXPECT_TRUE(found.empty()) << "an unchanged file is not fetched again";
}

TEST(GetUpdates, KeepsEarlierPairsAndAddsNoRepeats) {
  RemoteLocation remote;
  remote.publish("mias", {{"A.json", "a"}});
  TempDir local;
  const std::string url = remote.base() + "/mias";
  // The earlier pair for A.json has an empty digest, unlike the published one. No second pair is
  // added for it, so a repeat isn't told by its digest, and the earlier entry stays as it was.
  UpdateSet earlier = {{"http://elsewhere/x.json", "/tmp/x.json", "", DataFileKind::clone_list},
                       {url + "/A.json", (local / "mias/A.json").string(), "", DataFileKind::mia}};

  testing::internal::CaptureStderr();
  UpdateSet found = get_updates(local / "mias", DataFileKind::mia, url, earlier);
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(found, earlier);
}

TEST(GetUpdates, RefusesNamesThatLeaveTheFolder) {
  RemoteLocation remote;
  const std::string digest = digest_of("x");
  // Covers a parent folder, a subfolder, a bare "..", a backslash and an absolute path. The usable
  // name comes last, so it is reached only if the refused ones don't end the loop.
  nlohmann::ordered_json hashes = {{"../escape.json", digest}, {"sub/inner.json", digest}, {"..", digest},
                                   {"a\\b.json", digest},      {"/abs.json", digest},      {"Good.json", digest}};
  remote.publish_hashes("metadata", hashes.dump());
  TempDir local;
  const std::string url = remote.base() + "/metadata";

  testing::internal::CaptureStderr();
  UpdateSet found = get_updates(local / "data/metadata", DataFileKind::metadata, url, {});
  std::string err = testing::internal::GetCapturedStderr();

  const UpdateSet expected = {
      {url + "/Good.json", (local / "data/metadata/Good.json").string(), digest, DataFileKind::metadata}};
  // The unsafe names cost their own entries and not the whole list.
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(contains(err, "\"../escape.json\"")) << err;
  EXPECT_TRUE(contains(err, "\"sub/inner.json\"")) << err;
}

TEST(GetUpdates, WarnsWithoutAHashList) {
  RemoteLocation remote;  // publishes no hash.json for retroachievements
  TempDir local;

  testing::internal::CaptureStderr();
  // The local folder and its parent don't exist, which is the state of a first run.
  UpdateSet found = get_updates(local / "new/retroachievements", DataFileKind::retroachievements,
                                remote.base() + "/retroachievements", {});
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(found.empty());
  // Nothing arrived, so no folder was made for it.
  EXPECT_FALSE(fs::exists(local / "new/retroachievements"));
  EXPECT_TRUE(contains(err, (local / "new/retroachievements/hash.json").string() +
                                " doesn't exist, can't update RetroAchievements files."))
      << err;
  // The check still ends with its done line, so the console doesn't stop at an open progress line
  // after a failure.
  EXPECT_TRUE(contains(err, "• Checking for updated RetroAchievements files... done.")) << err;
}

TEST(GetUpdates, FallsBackOnTheHashListOfAnEarlierUpdate) {
  RemoteLocation remote;
  TempDir local;
  // The remote has no list here. The local one gives a digest that the stale file doesn't match,
  // so the file is still offered for download.
  nlohmann::ordered_json hashes = {{"Kept.json", digest_of("published")}};
  write_file(local / "clonelists/hash.json", hashes.dump());
  write_file(local / "clonelists/Kept.json", "stale");

  testing::internal::CaptureStderr();
  UpdateSet found = get_updates(local / "clonelists", DataFileKind::clone_list, remote.base() + "/clonelists", {});
  testing::internal::GetCapturedStderr();

  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].url, remote.base() + "/clonelists/Kept.json");
}

TEST(GetUpdates, SurvivesAHashListThatIsNotAnObjectOfDigests) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t expected_count;
  };
  // The last case loses one entry and keeps the other: the number is no digest, while 64 zeros
  // have the right form and B.json doesn't exist locally, so it has to be fetched. The three
  // before it can't be read as an object and give no files.
  const Case cases[] = {
      {"not JSON", "{\"A.json\": ", 0},
      {"invalid UTF-8", "{\"A\xFF.json\": \"00\"}", 0},
      {"an array", "[\"A.json\"]", 0},
      {"a digest that is not text", "{\"A.json\": 12, \"B.json\": \"" + std::string(64, '0') + "\"}", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteLocation remote;
    remote.publish_hashes("clonelists", c.text);
    TempDir local;

    testing::internal::CaptureStderr();
    UpdateSet found;
    // The result is stored inside the macro, so the count can be checked afterwards while an
    // exception is still reported as a failure of this case.
    EXPECT_NO_THROW(found =
                        get_updates(local / "clonelists", DataFileKind::clone_list, remote.base() + "/clonelists", {}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(found.size(), c.expected_count);
  }
}

TEST(GetUpdates, ReportsAndThrowsWhenALocalFileCannotBeRead) {
  RemoteLocation remote;
  remote.publish("clonelists", {{"Blocked.json", "x"}});
  TempDir local;
  fs::create_directories(local / "clonelists");
  // A file whose reading fails whoever reads it: the first page of the process's memory.
  fs::create_symlink("/proc/self/mem", local / "clonelists/Blocked.json");

  testing::internal::CaptureStderr();
  // An unreadable file isn't treated as missing or outdated: the error is printed and then passed
  // on to the caller.
  EXPECT_THROW(get_updates(local / "clonelists", DataFileKind::clone_list, remote.base() + "/clonelists", {}),
               fs::filesystem_error);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(err, "* Error: ")) << err;
}

TEST(RunUpdate, DownloadsOnlyTheProgramDataWhenAllIsCurrent) {
  RemoteLocation remote;
  remote.put_config(good_program_data("fresh"));
  // The contents aren't JSON, which doesn't matter here: they match their digests, so they are
  // never downloaded and their shape isn't looked at.
  const std::map<std::string, std::string> lists = {{"A.json", "a"}, {"B.json", "b"}};
  remote.publish("clonelists", lists);
  remote.publish("metadata", {{"A.json", "meta"}});
  remote.publish("mias", {});
  remote.publish("retroachievements", {});
  LocalFolders local;
  for (const auto& [name, contents] : lists) write_file(local.dir / "clonelists" / name, contents);
  write_file(local.dir / "metadata/A.json", "meta");
  // Kept to show below that the current file wasn't rewritten with the same bytes, which reading
  // its contents couldn't reveal.
  const auto before = fs::last_write_time(local.dir / "clonelists/A.json");

  Captured run = capture_update(local.targets(remote.base()));

  // The program data is in no hash.json, so there is nothing to compare it with beforehand: it is
  // fetched and counted even when the data files are all current.
  EXPECT_EQ(run.result.downloads, 1);
  EXPECT_EQ(run.result.successes, 1);
  EXPECT_FALSE(run.result.failed());
  EXPECT_EQ(read_file(local.dir / "config/internal-config.json"), good_program_data("fresh"));
  EXPECT_EQ(remote.requests_of("/clonelists/A.json"), 0);
  EXPECT_EQ(fs::last_write_time(local.dir / "clonelists/A.json"), before);
  EXPECT_TRUE(contains(run.err, "• Downloading " + Font::b + "config/internal-config.json" + Font::be + "... done."))
      << run.err;
  EXPECT_TRUE(contains(run.err, "• Done. Downloaded 1 file.")) << run.err;
  EXPECT_TRUE(green_summary(run.err)) << run.err;
  // With a single file the summary names no total in advance, so no line of the form "Downloading"
  // and a number may appear.
  for (char digit = '0'; digit <= '9'; ++digit) EXPECT_FALSE(contains(run.err, std::string("• Downloading ") + digit));
  EXPECT_FALSE(contains(run.err, "Some files failed")) << run.err;
}

TEST(RunUpdate, CountsAFailedProgramDataDownload) {
  RemoteLocation remote;
  remote.publish_the_rest_empty();
  // The status is set for the one path, so the four empty lists still succeed and the failure
  // counted is that of the program data.
  remote.server().add_status("/config/internal-config.json", 404);
  LocalFolders local;

  Captured run = capture_update(local.targets(remote.base()));

  EXPECT_EQ(run.result.downloads, 1);
  EXPECT_EQ(run.result.successes, 0);
  EXPECT_TRUE(contains(run.err, "• Done. Downloaded 0/1 files.")) << run.err;
  EXPECT_TRUE(contains(run.err, "• Some files failed to download.")) << run.err;
  EXPECT_FALSE(contains(run.err, "... done.\n" + Font::end)) << run.err;
}

TEST(RunUpdate, FetchesOutdatedAndMissingFilesOfEveryFolder) {
  RemoteLocation remote;
  remote.publish("clonelists",
                 {{"One.json", json_of("1 new")}, {"Two.json", json_of("2 new")}, {"Three.json", json_of("3 new")}});
  remote.publish("metadata", {{"Meta (World).json", json_of("meta new")}});
  remote.publish("mias", {{"Mia.json", json_of("mia")}});
  remote.publish("retroachievements", {{"Ra (CHD).json", json_of("ra")}});
  LocalFolders local;
  write_file(local.dir / "clonelists/One.json", "1 old");
  write_file(local.dir / "clonelists/Two.json", "2 old");
  write_file(local.dir / "clonelists/Three.json", "3 old");
  // This file already matches its published digest and must not be requested, unlike the three
  // clone lists written above.
  write_file(local.dir / "mias/Mia.json", json_of("mia"));
  // The metadata and RetroAchievements folders do not exist yet.

  Captured run = capture_update(local.targets(remote.base() + "/"));

  // Three clone lists, one metadata file, one RetroAchievements file and the program data make
  // six. The base address was given with a slash at its end, which must not lead to a double slash
  // in the addresses.
  EXPECT_EQ(run.result.downloads, 6);
  EXPECT_EQ(run.result.successes, 6);
  EXPECT_TRUE(contains(run.err, "• Downloading 6 files...")) << run.err;
  EXPECT_TRUE(contains(run.err, "• Done. Downloaded 6/6 files.")) << run.err;
  EXPECT_EQ(read_file(local.dir / "clonelists/One.json"), json_of("1 new"));
  EXPECT_EQ(read_file(local.dir / "clonelists/Three.json"), json_of("3 new"));
  EXPECT_EQ(read_file(local.dir / "metadata/Meta (World).json"), json_of("meta new"));
  EXPECT_EQ(read_file(local.dir / "retroachievements/Ra (CHD).json"), json_of("ra"));
  EXPECT_EQ(remote.requests_of("/mias/Mia.json"), 0);
  // The list is installed along with the first data file of a folder that the update had to make.
  EXPECT_TRUE(fs::exists(local.dir / "metadata/hash.json"));
  // The order of the checks.
  std::size_t clone = run.err.find("Checking for updated clone lists");
  std::size_t meta = run.err.find("Checking for updated metadata files");
  std::size_t mia = run.err.find("Checking for updated MIA files");
  std::size_t ra = run.err.find("Checking for updated RetroAchievements files");
  // The last of the four positions is checked to be a real one further down, and that makes this
  // chain prove that the other three were found too.
  EXPECT_LT(clone, meta);
  EXPECT_LT(meta, mia);
  EXPECT_LT(mia, ra);
  EXPECT_NE(ra, std::string::npos);
}

TEST(RunUpdate, ThreeOutdatedClonesListsMakeFourDownloads) {
  RemoteLocation remote;
  remote.publish("clonelists", {{"A.json", json_of("a2")}, {"B.json", json_of("b2")}, {"C.json", json_of("c2")}});
  remote.publish_the_rest_empty();
  LocalFolders local;
  for (const char* name : {"A.json", "B.json", "C.json"}) write_file(local.dir / "clonelists" / name, "old");

  Captured run = capture_update(local.targets(remote.base()));

  // The three lists and the program data, which is part of the total.
  EXPECT_TRUE(contains(run.err, "• Downloading 4 files...")) << run.err;
  EXPECT_TRUE(contains(run.err, "• Done. Downloaded 4/4 files.")) << run.err;
}

TEST(RunUpdate, ReportsFilesThatFailToDownload) {
  RemoteLocation remote;
  remote.publish("clonelists", {{"A.json", json_of("a")}, {"B.json", json_of("b")}, {"C.json", json_of("c")}});
  remote.publish_the_rest_empty();
  // Fails one of three files in the same folder, so the counts show whether the others are still
  // installed.
  remote.server().add_status("/clonelists/B.json", 500);
  LocalFolders local;
  write_file(local.dir / "clonelists/B.json", "old b");

  Captured run = capture_update(local.targets(remote.base()));

  EXPECT_EQ(run.result.downloads, 4);
  EXPECT_EQ(run.result.successes, 3);
  // A failed download leaves the earlier contents in place, not an empty or partial file.
  EXPECT_EQ(read_file(local.dir / "clonelists/B.json"), "old b");
  EXPECT_TRUE(contains(run.err, "• Done. Downloaded 3/4 files.")) << run.err;
  EXPECT_TRUE(contains(run.err, "• Some files failed to download.")) << run.err;
}

// A data folder that was missing is made only for a data file that was installed in it, so a
// failed first download leaves the folders missing and the download is offered again.
TEST(RunUpdate, LeavesNoDataFolderThatReceivedNoDataFile) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> published;  // folder to one file name published there
    std::vector<std::string> failing;              // remote paths that answer 500
    std::vector<std::string> existing;             // local folders made, empty, before the update
    std::vector<std::string> expected;             // local folders that exist afterwards
  };
  // In the third case both lists arrive but the metadata file fails, so the clone list folder
  // stays and the metadata folder must be gone, its hash.json included. In the last case the
  // folder was there before the update, so it isn't the update's to remove.
  const Case cases[] = {
      {"nothing published", {}, {}, {}, {}},
      {"a hash list whose file fails", {{"clonelists", "A.json"}}, {"/clonelists/A.json"}, {}, {}},
      {"one folder installed, one failed",
       {{"clonelists", "A.json"}, {"metadata", "M.json"}},
       {"/metadata/M.json"},
       {},
       {"clonelists"}},
      {"an empty folder that was there stays", {}, {}, {"mias"}, {"mias"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteLocation remote;
    for (const auto& [folder, file] : c.published) remote.publish(folder, {{file, json_of(folder)}});
    for (const std::string& path : c.failing) remote.server().add_status(path, 500);
    LocalFolders local;
    for (const std::string& folder : c.existing) fs::create_directories(local.dir / folder);

    // The wait between retries is set to nothing because several cases answer with errors, and the
    // default would slow the test without changing its result.
    capture_update(local.targets(remote.base()), DownloadPolicy{.retry_wait = 0ms});

    for (const char* folder : {"clonelists", "metadata", "mias", "retroachievements"}) {
      SCOPED_TRACE(folder);
      // The four folders are all checked in each case, so a folder that appears without being
      // expected is a failure too.
      const bool expected = std::find(c.expected.begin(), c.expected.end(), folder) != c.expected.end();
      EXPECT_EQ(fs::is_directory(local.dir / folder), expected);
    }
  }
}

TEST(RunUpdate, DownloadsManyFilesInParallel) {
  RemoteLocation remote;
  std::map<std::string, std::string> files;
  // The contents differ from file to file, so bytes that end up under another file's name are
  // noticed.
  for (int i = 0; i < 37; ++i) files["List " + std::to_string(i) + ".json"] = json_of("contents " + std::to_string(i));
  remote.publish("metadata", files);
  LocalFolders local;

  Captured run = capture_update(local.targets(remote.base()));

  // The 37 files and the program data.
  EXPECT_EQ(run.result.successes, 38);
  for (const auto& [name, contents] : files) EXPECT_EQ(read_file(local.dir / "metadata" / name), contents) << name;
}

namespace {

// The files of the update that the threads' test below publishes.
std::map<std::string, std::string> many_lists() {
  // The publishing test and the child process each build this map for themselves, so it must give
  // the same names and contents on every call.
  std::map<std::string, std::string> files;
  for (int i = 0; i < 37; ++i) files["List " + std::to_string(i) + ".json"] = json_of("contents " + std::to_string(i));
  return files;
}

}  // namespace

// Run alone by the test below, as a user whom the limit of processes binds; the files come from
// the calling test's server, whose address PELLIX_TEST_UPDATE_BASE gives.
TEST(RunUpdate, DISABLED_WithNoThreadLeftToMake) {
  // The address comes through the environment because this test runs in another process than the
  // server. Started by itself it has no server and stops here, which is why it is disabled by
  // name.
  const char* base = std::getenv("PELLIX_TEST_UPDATE_BASE");
  ASSERT_NE(base, nullptr);
  LocalFolders local;
  rlimit before{};
  getrlimit(RLIMIT_NPROC, &before);
  // Lowers the soft limit to one process and keeps the hard limit, so the old value can be set
  // again below without special rights.
  const rlimit none{1, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NPROC, &none), 0) << std::strerror(errno);
  // Tries the limit before relying on it: a user with enough rights isn't bound by it, and the
  // update would then start its threads and show nothing about the fallback.
  try {
    std::thread probe([] {});
    probe.join();
    GTEST_SKIP() << "the limit of processes does not bind this user";
  } catch (const std::system_error&) {
  }

  Captured run = capture_update(local.targets(base));
  // Lifted before the checks, so nothing after the update runs under the limit.
  setrlimit(RLIMIT_NPROC, &before);

  // All 37 files and the program data must arrive although no worker could be started, and the
  // warning checked below proves that the fallback was really taken.
  EXPECT_EQ(run.result.successes, 38) << run.err;
  for (const auto& [name, contents] : many_lists())
    EXPECT_EQ(read_file(local.dir / "metadata" / name), contents) << name;
  EXPECT_NE(run.err.find("A worker thread can't be started"), std::string::npos) << run.err;
}

TEST(RunUpdate, AThreadThatCantBeStartedLeavesTheDownloadsToTheCallingThread) {
  RemoteLocation remote;
  remote.publish("metadata", many_lists());
  // Set before the child is started, as a child process receives its environment at that moment.
  ASSERT_EQ(setenv("PELLIX_TEST_UPDATE_BASE", remote.base().c_str(), 1), 0);
  // Runs without privileges, since Linux doesn't hold a privileged user to the limit of processes.
  // The time limit ends the child if the update waits for threads that were never made.
  const test_support::CommandResult alone = test_support::run_test_alone("RunUpdate.DISABLED_WithNoThreadLeftToMake",
                                                                         {.unprivileged = true, .hang_seconds = 120});
  // Removed again so that later tests in this process don't inherit the address of a server that
  // is gone.
  unsetenv("PELLIX_TEST_UPDATE_BASE");
  test_support::expect_passed_alone(alone);
}

// The window's setting comes before development mode, which comes before the address in the
// program data, and the built-in one is last. An empty text counts as not set and passes the
// choice on.
TEST(UpdateBaseAddress, FollowsItsPrecedence) {
  struct Case {
    std::string name;
    bool gui;
    std::string gui_location;
    bool dev_mode;
    std::string config_location;
    std::string expected;
  };
  const Case cases[] = {
      {"window setting first", true, "http://window/data/", true, "http://config", "http://window/data"},
      {"empty window setting", true, "", false, "http://config", "http://config"},
      {"development mode", false, "", true, "http://config", CLONE_LIST_METADATA_DEV_DOWNLOAD_LOCATION},
      {"program data", false, "", false, "http://config//", "http://config"},
      {"built-in default", false, "", false, "", CLONE_LIST_METADATA_DOWNLOAD_LOCATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    config.user_input.dev_mode = c.dev_mode;
    config.clone_list_metadata_download_location = c.config_location;
    UserInput gui_input;
    gui_input.user_clone_list_metadata_download_location = c.gui_location;
    // A null pointer means the command line. The second case passes a real object with an empty
    // address, which must not be mistaken for a choice.
    EXPECT_EQ(update_base_address(config, c.gui ? &gui_input : nullptr), c.expected);
  }
}

// The end of the run is thrown, not returned, and with a different type for each caller:
// ExitStatus for the command line and ExitPellix for the window. A caller that catches one of them
// must not be given the other.
TEST(UpdateClonelistsMetadata, EndsTheRunUnlessToldNotTo) {
  RemoteLocation remote;
  for (const char* folder : {"clonelists", "metadata", "mias", "retroachievements"}) remote.publish(folder, {});
  LocalFolders local;
  Config config;
  config.clone_list_metadata_download_location = remote.base();
  config.config_file = local.dir / "config/internal-config.json";
  config.path_clone_list = local.dir / "clonelists";
  config.path_metadata = local.dir / "metadata";
  config.path_mia = local.dir / "mias";
  config.path_ra = local.dir / "retroachievements";
  UserInput gui_input;
  gui_input.user_clone_list_metadata_download_location = remote.base();

  testing::internal::CaptureStderr();
  try {
    update_clonelists_metadata(config, nullptr);
    // Reached if the function returns, which would otherwise let the test pass without checking
    // anything.
    ADD_FAILURE() << "the command-line update returned";
  } catch (const ExitStatus& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  try {
    update_clonelists_metadata(config, &gui_input);
    ADD_FAILURE() << "the window's update returned";
  } catch (const ExitPellix& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  // With the last argument true the same update returns to its caller.
  EXPECT_NO_THROW(update_clonelists_metadata(config, nullptr, true));
  testing::internal::GetCapturedStderr();

  EXPECT_TRUE(fs::exists(local.dir / "config/internal-config.json"));
  // One request from each of the three calls: having the file locally doesn't save the download.
  EXPECT_EQ(remote.requests_of("/config/internal-config.json"), 3);
}

TEST(UpdateClonelistsMetadata, PellixUpdateRunsEndToEnd) {
  RemoteLocation remote;
  nlohmann::ordered_json data = nlohmann::ordered_json::parse(good_program_data());
  data["cloneListMetadataUrl"] = remote.base();
  // The local folders are moved under "data", so finding the files there proves that the program
  // takes its paths from the program data.
  data["cloneLists"] = {{"localDir", "data/clonelists"}};
  data["metadata"] = {{"localDir", "data/metadata"}};
  data["mias"] = {{"localDir", "data/mias"}};
  data["retroAchievements"] = {{"localDir", "data/retroachievements"}};
  data["userConfig"] = "config/user-config.yaml";
  const std::string program_data = data.dump(2);
  // The published program data is the same as the local one, so the run that replaces it doesn't
  // lose the test server's address.
  remote.put_config(program_data);
  remote.publish("clonelists", {{"Sony - PlayStation (Redump).json", "{\"variants\": []}"}});
  remote.publish("metadata", {{"Sony - PlayStation (Redump).json", "{}"}});
  remote.publish("mias", {});
  remote.publish("retroachievements", {});
  TempDir dir;
  const fs::path program = test_support::make_program_folder(dir.path());
  write_file(dir / "config/internal-config.json", program_data);

  // The first run only creates the user settings; the second updates.
  test_support::run_command({program.string(), "--update"}, dir.path());
  test_support::CommandResult run = test_support::run_command({program.string(), "--update"}, dir.path());

  EXPECT_EQ(run.status, 0) << run.err;
  // Progress and summary go to standard error, and standard output stays free.
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_EQ(read_file(dir / "data/clonelists/Sony - PlayStation (Redump).json"), "{\"variants\": []}");
  EXPECT_EQ(read_file(dir / "data/metadata/Sony - PlayStation (Redump).json"), "{}");
  // The program data, one clone list and one metadata file; the two empty lists add nothing to the
  // total.
  EXPECT_TRUE(contains(run.err, "• Done. Downloaded 3/3 files.")) << run.err;
  // Counted over both runs of the program, so it also shows that the first one downloaded nothing
  // from this folder.
  EXPECT_EQ(remote.requests_of("/clonelists/Sony - PlayStation (Redump).json"), 1);
}

namespace {

// No waits between retries, so a transfer cut short fails in moments.
const DownloadPolicy FAST{.retry_wait = 0ms, .low_speed_limit = 1000, .low_speed_time = 1s, .connect_timeout = 5s};

// What a run after the update makes of the program folder: the settings object builds without a
// question, and the clone list loads without the invalid-JSON question.
struct NextRun {
  // Stays false when building the settings or loading the list throws, and the console text then
  // says why.
  bool started = false;
  std::string console;
  nlohmann::ordered_json clone_list;
};

NextRun next_run(const fs::path& program_folder, const fs::path& clone_list) {
  NextRun run;
  // Gives the run an empty input, so a question gets the end of input as its answer at once and
  // the test can't hang waiting for one.
  clone_list_test::StdinFeed no_answers("");
  testing::internal::CaptureStderr();
  try {
    Config config(UserInput{}, program_folder, true);
    run.clone_list = load_data(clone_list.string(), "clone list", config);
    run.started = true;
  } catch (...) {
  }
  run.console = testing::internal::GetCapturedStderr();
  return run;
}

}  // namespace

// Every answer here is one that a server or a network sign-in page can give in place of a file.
// Whatever the answer, the old file must survive byte for byte, the failure must be named, and a
// following start must work from what is on disk.
TEST(RunUpdate, AnAnswerThatIsNoUsableFileLeavesTheOldFileAndTheNextRunStarts) {
  struct Case {
    std::string name;
    std::string path;  // the remote path that misbehaves
    HttpReply reply;
    std::string message;  // the failure as reported, white space aside
  };
  const std::string html = "<html><head><title>Sign in</title></head><body>Wi-Fi</body></html>";
  const std::string config_path = "/config/internal-config.json";
  const std::string list_path = "/clonelists/A.json";
  // The cases fail at different stages: a status that brings no file, a body shorter than
  // announced, text that isn't JSON, a digest that differs and contents of the wrong shape. The
  // tampered list is valid JSON of the right shape, so its digest is the one thing that gives it
  // away.
  const Case cases[] = {
      {"204 for a clone list", list_path, HttpReply::answer(204, ""), "Data not retrieved: 204 No Content"},
      {"300 with a page for a clone list", list_path, HttpReply::answer(300, html, {{"Content-Type", "text/html"}}),
       "Data not retrieved: 300 Multiple Choices"},
      {"301 without Location for the program data", config_path, HttpReply::answer(301, html),
       "Data not retrieved: 301 Moved Permanently"},
      {"302 to a missing file for a clone list", list_path, HttpReply::redirect("/clonelists/Gone.json"),
       "404, file not found: "},
      {"304 for the program data", config_path, HttpReply::answer(304, ""), "Data not retrieved: 304 Not Modified"},
      {"200 with a page for the program data", config_path, HttpReply::ok(html), "isn't usable: it isn't valid JSON"},
      {"200 with a page for a clone list", list_path, HttpReply::ok(html), "isn't usable: it isn't valid JSON"},
      {"a body cut short", list_path, HttpReply::truncated(json_of("new a")), "failed to download."},
      {"a digest that does not match", list_path, HttpReply::ok(json_of("tampered")),
       "isn't usable: its SHA-256 digest isn't the one that hash.json gives"},
      {"a clone list of the wrong shape", list_path, HttpReply::ok(R"({"variants": "none"})"),
       "isn't usable: its \"variants\" member isn't a list"},
      {"program data of the wrong shape", config_path, HttpReply::ok(R"({"languages": ["En"]})"),
       "isn't usable: the \"languages\" key isn't an object of texts"},
      {"program data without its keys", config_path, HttpReply::ok(R"({"description": {}})"),
       "isn't usable: the \"languages\", "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteLocation remote;
    remote.publish("clonelists", {{"A.json", json_of("new a")}});
    remote.publish_the_rest_empty();
    // Added after publishing, so that the list of digests is correct and the misbehaviour is
    // limited to the one path. The other of the two files is served normally.
    remote.server().add_handler(c.path, [&c](const test_support::HttpRequest&) { return c.reply; });
    LocalFolders local;
    const std::string old_program_data = good_program_data("local");
    write_file(local.dir / "config/internal-config.json", old_program_data);
    write_file(local.dir / "clonelists/A.json", json_of("old a"));

    Captured run = capture_update(local.targets(remote.base()), FAST);

    // The outdated clone list and the program data are both tried, and exactly one of them is made
    // to fail.
    EXPECT_EQ(run.result.downloads, 2);
    EXPECT_EQ(run.result.successes, 1);
    EXPECT_TRUE(contains(run.err, "• Done. Downloaded 1/2 files.")) << run.err;
    EXPECT_TRUE(contains(run.err, "• Some files failed to download.")) << run.err;
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    // Messages about a file that arrived but can't be used begin with its address, so for these
    // the address and the reason are checked together.
    if (c.message.starts_with("isn't usable")) {
      EXPECT_TRUE(contains(run.err, remote.base() + c.path + Font::be + " isn't usable")) << run.err;
    }
    // The file that failed stays byte for byte; the other one is replaced.
    const bool list_failed = c.path == list_path;
    // When the list is the one that fails, its old text stays and the program data becomes the
    // published version; when the program data fails, it is the other way round.
    EXPECT_EQ(read_file(local.dir / "clonelists/A.json"), list_failed ? json_of("old a") : json_of("new a"));
    EXPECT_EQ(read_file(local.dir / "config/internal-config.json"),
              list_failed ? good_program_data("published") : old_program_data);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(local.dir / "clonelists")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // Counts what is left in the folder by name, so a partly written temporary file would show up
    // as a third entry.
    EXPECT_EQ(names, (std::vector<std::string>{"A.json", "hash.json"})) << "no temporary file stays behind";

    // Starts from the mixture of old and new files that the update left, which is what a user's
    // next start would meet.
    const NextRun next = next_run(local.dir.path(), local.dir / "clonelists/A.json");
    EXPECT_TRUE(next.started) << next.console;
    EXPECT_EQ(next.console.find("Would you like to"), std::string::npos) << next.console;
    EXPECT_TRUE(next.clone_list.contains(list_failed ? "old a" : "new a")) << next.clone_list.dump();
  }
}

TEST(GetUpdates, WarnsOnceAboutEachSkippedEntryAndKeepsTheLinesApart) {
  RemoteLocation remote;
  const std::string digest = digest_of(json_of("x"));
  // Written by hand to mix the kinds: one usable name with two dots inside, two unsafe names, and
  // digests that are a number and a null. Neither of the last two files exists locally, yet they
  // must not be fetched as missing.
  const std::string hashes = R"({"a..b.json": ")" + digest + R"(", "../up.json": ")" + digest +
                             R"(", "Missing.json": 12, "C:drive.json": ")" + digest + R"(", "Null.json": null})";
  remote.publish_hashes("clonelists", hashes);
  TempDir local;
  const std::string url = remote.base() + "/clonelists";

  testing::internal::CaptureStderr();
  UpdateSet found = get_updates(local / "clonelists", DataFileKind::clone_list, url, {});
  const std::string err = testing::internal::GetCapturedStderr();

  const UpdateSet expected = {
      {url + "/a..b.json", (local / "clonelists/a..b.json").string(), digest, DataFileKind::clone_list}};
  EXPECT_EQ(found, expected);
  struct Warning {
    std::string name;
    std::string text;
  };
  const Warning warnings[] = {
      {"a name that leaves the folder", "Ignoring the unsafe file name \"../up.json\""},
      {"a drive prefix", "Ignoring the unsafe file name \"C:drive.json\""},
      {"a digest that is a number, of a missing file", "Ignoring \"Missing.json\""},
      {"a digest that is null", "Ignoring \"Null.json\""},
  };
  for (const Warning& w : warnings) {
    SCOPED_TRACE(w.name);
    std::size_t count = 0;
    // Moves on by one character after a match, so a repeated warning would be counted wherever it
    // stands.
    for (std::size_t at = err.find(w.text); at != std::string::npos; at = err.find(w.text, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << err;
  }
  // Squashed on both sides because the temporary path in the message makes it long enough to wrap.
  EXPECT_NE(squash(err).find(squash("\"Missing.json\" in " + (local / "clonelists/hash.json").string() +
                                    ", as its digest isn't a text.")),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("a..b.json"), std::string::npos) << "an accepted name is not warned about";
  // The warnings stand below the progress line, so the done line does not overwrite the last.
  EXPECT_TRUE(contains(err, "• Checking for updated clone lists... done.")) << err;
  // Were the done line to move up here, it would erase the last warning before anyone could read
  // it.
  EXPECT_FALSE(rewritten_in_place(err, "• Checking for updated clone lists... done.")) << err;
}

TEST(GetUpdates, KeepsTheEarlierHashListWhenTheNewOneIsNoObject) {
  struct Case {
    std::string name;
    HttpReply reply;
  };
  // All three answers reach the client, and the first two even with status 200. What makes a list
  // acceptable is that it is a JSON object, not that the request succeeded.
  const Case cases[] = {
      {"a sign-in page", HttpReply::ok("<html>Sign in</html>")},
      {"a list", HttpReply::ok("[\"A.json\"]")},
      {"a 304", HttpReply::answer(304, "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteLocation remote;
    remote.server().add_handler("/clonelists/hash.json", [&c](const test_support::HttpRequest&) { return c.reply; });
    TempDir local;
    // Names a file that doesn't exist locally, so the result below shows that the earlier list was
    // really used: it is the only source of that name.
    const std::string earlier = nlohmann::ordered_json{{"A.json", digest_of(json_of("a"))}}.dump();
    write_file(local / "clonelists/hash.json", earlier);

    testing::internal::CaptureStderr();
    UpdateSet found = get_updates(local / "clonelists", DataFileKind::clone_list, remote.base() + "/clonelists", {});
    const std::string err = testing::internal::GetCapturedStderr();

    // The new answer is checked before it takes the old list's place, so the fallback is still
    // there for this check and for later ones.
    EXPECT_EQ(read_file(local / "clonelists/hash.json"), earlier);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, remote.base() + "/clonelists/A.json");
    // The warning about the bad answer was printed in between, so the done line must stand below
    // it.
    EXPECT_FALSE(rewritten_in_place(err, "• Checking for updated clone lists... done.")) << err;
  }
}

// An empty text means that the file can be used; anything else is the reason why not. A right
// digest and a right shape are both needed, and neither makes up for the other.
TEST(UpdateFileError, NeedsTheShapeOfItsKindAndThePublishedDigest) {
  struct Case {
    std::string name;
    UpdateFile file;
    std::string bytes;
    bool usable;
  };
  const std::string meta = R"({"Title [USA]": {"languages": ["En"]}})";
  std::string capitals = digest_of(meta);
  for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Where the shape is at fault, the digest is that of the very bytes given, so the refusal can't
  // come from the digest. The digest cut to 63 digits shows that a matching beginning isn't
  // enough.
  const Case cases[] = {
      {"matching digest", {"u", "p", digest_of(meta), DataFileKind::metadata}, meta, true},
      {"digest in capitals", {"u", "p", capitals, DataFileKind::metadata}, meta, true},
      // Without a digest there is nothing to check the file against.
      {"no digest published", {"u", "p", "", DataFileKind::metadata}, meta, false},
      {"a digest cut short", {"u", "p", digest_of(meta).substr(0, 63), DataFileKind::metadata}, meta, false},
      {"other digest", {"u", "p", digest_of("{}"), DataFileKind::metadata}, meta, false},
      {"its own digest but the wrong shape",
       {"u", "p", digest_of(R"({"mias": {}})"), DataFileKind::mia},
       R"({"mias": {}})",
       false},
      {"a MIA file is no metadata file",
       {"u", "p", digest_of(R"({"mias": []})"), DataFileKind::metadata},
       R"({"mias": []})",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reason is added to the failure output, as the comparison itself only tells usable from
    // not usable.
    EXPECT_EQ(update_file_error(c.file, c.bytes).empty(), c.usable) << update_file_error(c.file, c.bytes);
  }
}

// Runs the built program through two bad updates in a row for each kind of answer. The second run
// matters most: it must start from what the first left without asking to download the files again.
TEST(UpdateClonelistsMetadata, PellixUpdateSurvivesBadAnswersAndADamagedProgramData) {
  RemoteLocation remote;
  nlohmann::ordered_json data = nlohmann::ordered_json::parse(good_program_data());
  data["cloneListMetadataUrl"] = remote.base();
  const std::string program_data = data.dump(2);
  remote.publish("clonelists", {{"Sys.json", json_of("new")}});
  remote.publish_the_rest_empty();
  TempDir dir;
  const fs::path program = test_support::make_program_folder(dir.path());
  write_file(dir / "config/internal-config.json", program_data);
  write_file(dir / "clonelists/Sys.json", json_of("old"));
  test_support::run_command({program.string(), "--update"}, dir.path());  // creates the user settings
  // Written again after the first run, so the cases start from the old contents whatever that run
  // did.
  write_file(dir / "clonelists/Sys.json", json_of("old"));

  struct Case {
    std::string name;
    HttpReply reply;
  };
  const Case cases[] = {
      {"a sign-in page", HttpReply::ok("<html>Sign in</html>")},
      {"a 304", HttpReply::answer(304, "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files that the update wants get the bad answer, which gives 0 of 2. The lists stay
    // good, so the failure is not mistaken for that of a missing hash.json.
    remote.server().add_handler("/config/internal-config.json",
                                [&c](const test_support::HttpRequest&) { return c.reply; });
    remote.server().add_handler("/clonelists/Sys.json", [&c](const test_support::HttpRequest&) { return c.reply; });
    test_support::CommandResult bad = test_support::run_command({program.string(), "--update"}, dir.path());
    EXPECT_EQ(bad.status, 1) << bad.err;
    EXPECT_TRUE(contains(bad.err, "• Done. Downloaded 0/2 files.")) << bad.err;
    // Compared with the text written before the first run: neither run may reformat or shorten the
    // program data.
    EXPECT_EQ(read_file(dir / "config/internal-config.json"), program_data);
    EXPECT_EQ(read_file(dir / "clonelists/Sys.json"), json_of("old"));

    // The next run starts normally (and its update fails again, as the answers are still bad).
    test_support::CommandResult next = test_support::run_command({program.string(), "--update"}, dir.path());
    EXPECT_EQ(next.status, 1) << next.err;
    EXPECT_TRUE(contains(next.err, "• Some files failed to download.")) << next.err;
    EXPECT_FALSE(contains(next.err, "Would you like to download them?")) << next.err;
    EXPECT_FALSE(contains(next.err, "Unexpected error")) << next.err;
  }

  // A program-data file that an older version left damaged is named, and declining ends the run.
  write_file(dir / "config/internal-config.json", "");
  // The "n" on standard input declines the offered download. Without an update there is no usable
  // program data, so the run ends with status 1 and not as an unexpected error.
  test_support::CommandResult damaged = test_support::run_command({program.string(), "--update"}, dir.path(), "n\n");
  EXPECT_EQ(damaged.status, 1) << damaged.err;
  EXPECT_TRUE(contains(damaged.err, "config/internal-config.json" + Font::be + ": the file is empty")) << damaged.err;
  EXPECT_TRUE(contains(damaged.err, "Would you like to download them? (y/n) >")) << damaged.err;
  EXPECT_FALSE(contains(damaged.err, "Unexpected error")) << damaged.err;
}

// A folder whose list can't be had might be hiding changed files, so the update counts the list as
// a failed download. Otherwise an update that learned nothing would end in a green summary.
TEST(RunUpdate, SaysThatFilesFailedWhenAHashListFails) {
  struct Case {
    std::string name;
    HttpReply reply;
    std::string message;
  };
  const Case cases[] = {
      {"404", HttpReply::error(404), "404, file not found: "},
      {"500", HttpReply::error(500), "Data not retrieved: 500 Internal Server Error"},
      {"a page", HttpReply::ok("<html><body>Sign in</body></html>"), "isn't usable: it isn't valid JSON"},
      {"a JSON array", HttpReply::ok("[\"A.json\"]"), "isn't usable: it isn't a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteLocation remote;
    // Makes the four lists fail alike, which separates them clearly from the program data that
    // still arrives.
    for (const char* folder : {"clonelists", "metadata", "mias", "retroachievements"}) {
      remote.server().add_handler(std::string("/") + folder + "/hash.json",
                                  [&c](const test_support::HttpRequest&) { return c.reply; });
    }
    LocalFolders local;

    Captured run = capture_update(local.targets(remote.base()), FAST);

    // Each hash.json that failed is a file the update tried and did not get.
    EXPECT_EQ(run.result.downloads, 5);
    // The program data; with four lists that failed it makes the five downloads above.
    EXPECT_EQ(run.result.successes, 1);
    EXPECT_EQ(run.result.failed_digest_lists, 4);
    EXPECT_TRUE(run.result.failed());
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    // The one file that came is counted, but the summary is no success.
    EXPECT_TRUE(contains(run.err, "• Done. Downloaded 1/5 files.")) << run.err;
    EXPECT_FALSE(green_summary(run.err)) << run.err;
    EXPECT_TRUE(contains(run.err, "• Some files failed to download.")) << run.err;
    // A refused answer isn't stored, so it can't serve as the earlier list in a later update.
    for (const char* folder : {"clonelists", "metadata", "mias", "retroachievements"})
      EXPECT_FALSE(fs::exists(local.dir / folder / "hash.json")) << folder;
  }
}

TEST(RunUpdate, AHashListOfAnEarlierUpdateStillCountsTheFailure) {
  RemoteLocation remote;
  // These three get usable empty lists, so the count of one below can only be the clone lists.
  for (const char* folder : {"metadata", "mias", "retroachievements"}) remote.publish(folder, {});
  remote.server().add_status("/clonelists/hash.json", 500);
  LocalFolders local;
  // An earlier list that is usable but names no files. The check can go on with it, and the
  // failure to fetch the new one still has to be counted.
  write_file(local.dir / "clonelists/hash.json", nlohmann::ordered_json::object().dump());

  Captured run = capture_update(local.targets(remote.base()), FAST);

  EXPECT_EQ(run.result.failed_digest_lists, 1);
  EXPECT_TRUE(contains(run.err, "• Some files failed to download.")) << run.err;
}

TEST(UpdateClonelistsMetadata, EndsWithStatusOneWhenAStepFailed) {
  RemoteLocation remote;  // publishes no hash.json at all
  LocalFolders local;
  Config config;
  config.clone_list_metadata_download_location = remote.base();
  config.config_file = local.dir / "config/internal-config.json";
  config.path_clone_list = local.dir / "clonelists";
  config.path_metadata = local.dir / "metadata";
  config.path_mia = local.dir / "mias";
  config.path_ra = local.dir / "retroachievements";
  UserInput gui_input;
  gui_input.user_clone_list_metadata_download_location = remote.base();

  testing::internal::CaptureStderr();
  try {
    // Takes the policy without waits, since the missing lists would otherwise be retried at the
    // normal pace.
    update_clonelists_metadata(config, nullptr, false, FAST);
    ADD_FAILURE() << "the command-line update returned";
  } catch (const ExitStatus& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  // The window's update action runs the same update; its task ends as failed too.
  try {
    update_clonelists_metadata(config, &gui_input, false, FAST);
    ADD_FAILURE() << "the window's update returned";
  } catch (const ExitPellix& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  // The update offered at the start of a run returns, and the run goes on.
  UpdateResult result;
  // The failure is reported in the result in place of an exit, so the caller can decide to go on.
  EXPECT_NO_THROW(result = update_clonelists_metadata(config, nullptr, true, FAST));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(result.failed());
  // All four folders lack a list, and they are counted one by one.
  EXPECT_EQ(result.failed_digest_lists, 4);
  EXPECT_FALSE(green_summary(err)) << err;
}

TEST(UpdateClonelistsMetadata, PellixUpdateEndsWithStatusOneWhenEveryHashListFails) {
  RemoteLocation remote;
  nlohmann::ordered_json data = nlohmann::ordered_json::parse(good_program_data());
  data["cloneListMetadataUrl"] = remote.base();
  const std::string program_data = data.dump(2);
  remote.put_config(program_data);
  // Each folder's list fails in its own way: two by status, one with a page and one with JSON that
  // isn't an object. The program's exit status must be the same for all of them.
  remote.server().add_status("/clonelists/hash.json", 404);
  remote.server().add_status("/metadata/hash.json", 500);
  remote.server().add_handler("/mias/hash.json",
                              [](const test_support::HttpRequest&) { return HttpReply::ok("<html>Sign in</html>"); });
  remote.server().add_handler("/retroachievements/hash.json",
                              [](const test_support::HttpRequest&) { return HttpReply::ok("[\"A.json\"]"); });
  TempDir dir;
  const fs::path program = test_support::make_program_folder(dir.path());
  write_file(dir / "config/internal-config.json", program_data);
  test_support::run_command({program.string(), "--update"}, dir.path());  // creates the user settings

  test_support::CommandResult run = test_support::run_command({program.string(), "--update"}, dir.path());

  EXPECT_EQ(run.status, 1) << run.err;
  // The five are the program data, which arrives, and the four lists.
  EXPECT_TRUE(contains(run.err, "• Done. Downloaded 1/5 files.")) << run.err;
  EXPECT_FALSE(green_summary(run.err)) << run.err;
  EXPECT_TRUE(contains(run.err, "• Some files failed to download.")) << run.err;
}

TEST(GetUpdates, SkipsANameTooLongForAFileAndKeepsTheRest) {
  RemoteLocation remote;
  const std::string digest = digest_of(json_of("x"));
  // With ".json" the name has 305 bytes, above the limit of 255, so trying to make or even look up
  // such a file would fail.
  const std::string long_name = std::string(300, 'L') + ".json";
  nlohmann::ordered_json hashes = {{long_name, digest}, {"Good.json", digest}};
  remote.publish_hashes("clonelists", hashes.dump());
  TempDir local;
  const std::string url = remote.base() + "/clonelists";

  testing::internal::CaptureStderr();
  UpdateSet found;
  // The long name must be refused before it is used in a path, as an error from the file system
  // would end the check for the whole folder.
  EXPECT_NO_THROW(found = get_updates(local / "clonelists", DataFileKind::clone_list, url, {}, FAST));
  const std::string err = testing::internal::GetCapturedStderr();

  const UpdateSet expected = {
      {url + "/Good.json", (local / "clonelists/Good.json").string(), digest, DataFileKind::clone_list}};
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(contains(err, "Ignoring the unsafe file name \"" + long_name + "\"")) << err;
  // Saved as published, refused entry included: the local list is a copy of the remote one and
  // isn't rewritten to match what was accepted.
  EXPECT_EQ(read_file(local / "clonelists/hash.json"), hashes.dump());
}

TEST(GetUpdates, KeepsANewHashListOnlyOnceItsEntriesAreChecked) {
  RemoteLocation remote;
  remote.publish("clonelists", {{"Blocked.json", "x"}});
  TempDir local;
  // An earlier list that differs from the published one, so it can be seen afterwards which of the
  // two is on disk.
  const std::string earlier = nlohmann::ordered_json{{"A.json", digest_of(json_of("a"))}}.dump();
  write_file(local / "clonelists/hash.json", earlier);
  // A listed file that cannot be read ends the check with an error: the first page of the
  // process's memory fails whoever reads it.
  fs::create_symlink("/proc/self/mem", local / "clonelists/Blocked.json");

  testing::internal::CaptureStderr();
  EXPECT_THROW(get_updates(local / "clonelists", DataFileKind::clone_list, remote.base() + "/clonelists", {}, FAST),
               fs::filesystem_error);
  testing::internal::GetCapturedStderr();

  // The new list had already arrived and was valid, but the check of its entries didn't finish, so
  // it may not replace the earlier one.
  EXPECT_EQ(read_file(local / "clonelists/hash.json"), earlier);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(local / "clonelists")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Blocked.json", "hash.json"})) << "no temporary file stays behind";
}

TEST(RunUpdate, RefusesAFileLargerThanItsKindCanBe) {
  struct Case {
    std::string name;
    std::string path;  // the remote path that answers too much
    std::uint64_t size;
    bool announced;
    std::string limit;
  };
  // Each size is one byte over the limit for its kind. The first is announced in advance and can
  // be refused on that; the other two can be noticed only by counting what arrives.
  const Case cases[] = {
      {"program data", "/config/internal-config.json", PROGRAM_DATA_DOWNLOAD_LIMIT + 1, true, "4 MB"},
      {"a hash.json", "/clonelists/hash.json", DIGEST_LIST_DOWNLOAD_LIMIT + 1, false, "4 MB"},
      {"a clone list", "/clonelists/A.json", DATA_FILE_DOWNLOAD_LIMIT + 1, false, "16 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteLocation remote;
    remote.publish("clonelists", {{"A.json", json_of("new a")}});
    // Set after publishing, so the digest listed for A.json stays that of the proper file and the
    // answer to the one path is what changes.
    remote.server().add_handler(
        c.path, [&c](const test_support::HttpRequest&) { return HttpReply::generated(c.size, c.announced); });
    LocalFolders local;
    const std::string old_program_data = good_program_data("local");
    write_file(local.dir / "config/internal-config.json", old_program_data);
    write_file(local.dir / "clonelists/A.json", json_of("old a"));

    Captured run = capture_update(local.targets(remote.base()), FAST);

    EXPECT_TRUE(run.result.failed());
    // The message ties the refusal to this path and its limit, as the folders without a published
    // list fail in this run as well.
    EXPECT_TRUE(contains(run.err, remote.base() + c.path + Font::be + " isn't usable: it's larger than " + c.limit))
        << run.err;
    EXPECT_TRUE(contains(run.err, "• Some files failed to download.")) << run.err;
    if (c.path.starts_with("/config")) {
      EXPECT_EQ(read_file(local.dir / "config/internal-config.json"), old_program_data);
    } else {
      EXPECT_EQ(read_file(local.dir / "clonelists/A.json"), json_of("old a"));
    }
    // Looks in both folders for leftovers whose names begin with ".pellix-", since the answer was
    // being written when it was cut off.
    for (const char* folder : {"config", "clonelists"}) {
      for (const auto& entry : fs::directory_iterator(local.dir / folder))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".pellix-")) << entry.path();
    }
  }
}

TEST(UpdateClonelistsMetadata, PellixUpdateStreamsAHugeAnswerWithoutHoldingIt) {
  RemoteLocation remote;
  nlohmann::ordered_json data = nlohmann::ordered_json::parse(good_program_data());
  data["cloneListMetadataUrl"] = remote.base();
  const std::string program_data = data.dump(2);
  remote.put_config(program_data);
  for (const char* folder : {"metadata", "mias", "retroachievements"}) remote.publish(folder, {});
  // Lists the digest of "{}", which the generated answer doesn't have, so the small answer is
  // refused by its digest and the huge one by its size.
  remote.publish_hashes("clonelists", nlohmann::ordered_json{{"Huge.json", digest_of("{}")}}.dump());
  // Its length not announced, so only counting the bytes as they come can stop it.
  std::atomic<std::uint64_t> size = 1 << 20;
  remote.server().add_handler("/clonelists/Huge.json", [&size](const test_support::HttpRequest&) {
    // Read anew at each request, so the test can change the size between two runs of the program.
    // It is atomic because the handler isn't called by the test's own code.
    return HttpReply::generated(size.load(), false);
  });
  TempDir dir;
  const fs::path program = test_support::make_program_folder(dir.path());
  write_file(dir / "config/internal-config.json", program_data);
  test_support::run_command({program.string(), "--update"}, dir.path());  // creates the user settings
  // The same update with an answer of 1 MB (refused by its digest) gives the memory a run takes.
  const test_support::CommandResult small = test_support::run_command({program.string(), "--update"}, dir.path());
  // Required before going on: the first run is a fair measure of memory only if it fetched the
  // small answer and got as far as checking it.
  ASSERT_TRUE(contains(small.err, "Huge.json" + Font::be + " isn't usable")) << small.err;

  // 300 MB, far above both the limit of 16 MB and the allowance of 64 MB in the memory check
  // below.
  size = 300ull << 20;
  test_support::CommandResult run = test_support::run_command({program.string(), "--update"}, dir.path());

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(contains(run.err, "Huge.json" + Font::be + " isn't usable: it's larger than 16 MB")) << run.err;
  // Held in memory, the whole body would add about 300 MB to the peak. The allowance covers the
  // variation between runs and stays well under that.
  EXPECT_LT(run.peak_kib, small.peak_kib + 64 * 1024) << "the body is written as it comes, not held";
  // The transfer is cut off soon after the limit and not read to its end. The bound is wider than
  // 16 MB because bytes that the server has sent may still be on their way.
  EXPECT_LT(remote.server().body_bytes_sent("/clonelists/Huge.json"), 100ull << 20);
  EXPECT_FALSE(fs::exists(dir / "clonelists/Huge.json"));
  // The folder got no data file, so the update takes it away again; a temporary may not stay.
  EXPECT_FALSE(fs::exists(dir / "clonelists"));
  // The folder is tested first because listing one that doesn't exist would throw.
  if (fs::is_directory(dir / "clonelists")) {
    for (const auto& entry : fs::directory_iterator(dir / "clonelists"))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".pellix-")) << entry.path();
  }
}

TEST(GetUpdates, ADigestIsSixtyFourHexadecimalDigitsOrTheEntryIsRefused) {
  const std::string good = digest_of(json_of("new"));
  struct Case {
    std::string name;
    std::string digest;
  };
  // One case a way to miss the form: no digits, 63, 65, a letter outside a to f, and a space in
  // front. The last two have the right length, so the length alone isn't enough.
  const Case refused[] = {
      {"Empty.json", ""},
      {"Short.json", good.substr(1)},
      {"Long.json", good + "0"},
      {"Letters.json", "g" + good.substr(1)},
      {"Spaced.json", " " + good.substr(1)},
  };
  RemoteLocation remote;
  nlohmann::ordered_json hashes = nlohmann::ordered_json::object();
  std::map<std::string, std::string> files = {{"Good.json", json_of("new")}};
  for (const Case& c : refused) {
    hashes[c.name] = c.digest;
    files[c.name] = json_of("any body at all");
  }
  hashes["Good.json"] = good;
  // Serves real files under the refused names too, so a request for one of them would succeed and
  // be seen. The list that this call writes is then replaced by the one with the broken digests.
  remote.publish("clonelists", files);
  remote.publish_hashes("clonelists", hashes.dump());
  for (const char* folder : {"metadata", "mias", "retroachievements"}) remote.publish(folder, {});
  LocalFolders local;
  // Local files with other contents would be replaced as outdated if a broken digest were simply
  // compared with theirs.
  for (const Case& c : refused) write_file(local.dir / "clonelists" / c.name, "mine");

  Captured run = capture_update(local.targets(remote.base()), FAST);

  EXPECT_EQ(read_file(local.dir / "clonelists/Good.json"), json_of("new"));
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // An entry whose digest checks nothing fetches nothing and replaces nothing.
    EXPECT_EQ(read_file(local.dir / "clonelists" / c.name), "mine");
    EXPECT_EQ(remote.requests_of("/clonelists/" + c.name), 0);
    EXPECT_TRUE(contains(run.err, "Ignoring \"" + c.name + "\" in " + (local.dir / "clonelists/hash.json").string() +
                                      ", as its digest isn't a SHA-256 digest of 64 hexadecimal digits."))
        << run.err;
  }
  // Good.json and the program data. The refused entries were never tried, so they don't count as
  // downloads.
  EXPECT_EQ(run.result.downloads, 2);
  EXPECT_EQ(run.result.successes, 2);
}

// A list that names files of which none can be used counts as a failed list and is not stored. It
// differs from a list that names nothing, which is a valid answer for an empty folder.
TEST(RunUpdate, AHashListWithNoUsableEntryFailsAndTheLocalOneStays) {
  const std::string good = digest_of(json_of("a"));
  struct Case {
    std::string name;
    std::string published;
  };
  // In the second case the two entries fail for different reasons, so the rule covers any mixture
  // and not just one kind of fault.
  const Case cases[] = {
      {"every digest empty", R"({"A.json": "", "B.json": ""})"},
      {"unsafe names and a digest that is no text", R"({"../A.json": ")" + good + R"(", "B.json": 12})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteLocation remote;
    remote.publish("clonelists", {{"A.json", json_of("a")}});
    remote.publish_hashes("clonelists", c.published);
    for (const char* folder : {"metadata", "mias", "retroachievements"}) remote.publish(folder, {});
    LocalFolders local;
    const std::string earlier = nlohmann::ordered_json{{"A.json", good}}.dump();
    write_file(local.dir / "clonelists/hash.json", earlier);
    write_file(local.dir / "clonelists/A.json", json_of("a"));

    Captured run = capture_update(local.targets(remote.base()), FAST);

    // The local list still gives the right digest for A.json; replacing it would lose the last
    // usable one.
    EXPECT_EQ(read_file(local.dir / "clonelists/hash.json"), earlier) << "the local list stays";
    EXPECT_EQ(run.result.failed_digest_lists, 1);
    EXPECT_TRUE(run.result.failed());
    EXPECT_TRUE(contains(run.err, "hash.json" + Font::be + " isn't usable: none of the 2 files it lists can be used"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "• Some files failed to download.")) << run.err;
  }
  // A list of no file at all says the folder is empty: it is used.
  DigestList empty;
  // An empty return text means the list was read without a reason to refuse it.
  EXPECT_EQ(read_digest_list("{}", "hash.json", empty), "");
  EXPECT_EQ(empty.listed, 0u);
}

TEST(ReadDigestList, ReadsALargeListInOnePassInTheFilesOrder) {
  // An ordered_json object searches every name before each new one: 280,000 names take some
  // 4e10 comparisons that way. The list is read into a vector and a table of names instead.
  constexpr int COUNT = 280000;
  // Writes the number as 64 hexadecimal digits with zeros in front, so each name gets a digest of
  // the right form that can be worked out again in the checks.
  const auto digest = [](int n) { return fmt::format("{:064x}", n); };
  std::string text = "{";
  for (int n = 0; n < COUNT; ++n) text += fmt::format("\"Sys {}.json\": \"{}\",\n", n, digest(n));
  // The first name again at the very end, with another digest.
  text += "\"Sys 0.json\": \"" + digest(COUNT) + "\"}";

  DigestList list;
  ASSERT_EQ(read_digest_list(text, "hash.json", list), "");

  // Counts names and not lines: there are 280,001 members, and the repeated first name counts
  // once.
  EXPECT_EQ(list.listed, static_cast<std::size_t>(COUNT));
  // One fewer than the names listed, because "Sys 0.json" has two different digests and is
  // dropped, which needs the whole list to be read first.
  ASSERT_EQ(list.entries.size(), static_cast<std::size_t>(COUNT - 1));
  EXPECT_EQ(list.entries.front(), (DigestEntry{"Sys 1.json", digest(1)}));
  EXPECT_EQ(list.entries.back(), (DigestEntry{"Sys 279999.json", digest(COUNT - 1)}));
  // Looks at a sample of some thirty entries in place of the whole list. With the first name
  // dropped, entry n is number n + 1: position 9973 must hold "Sys 9974.json".
  for (std::size_t n = 0; n < list.entries.size(); n += 9973) {
    EXPECT_EQ(list.entries[n].name, fmt::format("Sys {}.json", n + 1));
  }
  ASSERT_EQ(list.warnings.size(), 1u);
  EXPECT_EQ(list.warnings.front().first, "Sys 0.json");
}

TEST(ReadDigestList, ARepeatedNameIsUsedOnlyWhenItsDigestIsTheSameEachTime) {
  const std::string a = digest_of("a");
  std::string capitals = a;
  for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string b = digest_of("b");
  // The repeats are spread out: "Same.json" comes back after another name with its digest in
  // capitals, "Twice.json" has two digests, and "Thrice.json" has the same one twice with a number
  // in between.
  const std::string text = "{\"Same.json\": \"" + a + "\", \"Other.json\": \"" + b + "\", \"Same.json\": \"" +
                           capitals + "\", \"Twice.json\": \"" + a + "\", \"Twice.json\": \"" + b +
                           "\", \"Thrice.json\": \"" + a + "\", \"Thrice.json\": 7, \"Thrice.json\": \"" + a + "\"}";
  DigestList list;
  ASSERT_EQ(read_digest_list(text, "/data/hash.json", list), "");

  // "Same.json" keeps the place and the spelling of its first mention. "Thrice.json" is gone
  // although its two texts agree, since the 7 between them counts as a different digest.
  EXPECT_EQ(list.entries, (std::vector<DigestEntry>{{"Same.json", a}, {"Other.json", b}}));
  // The four different names, out of eight members.
  EXPECT_EQ(list.listed, 4u);
  const std::vector<std::pair<std::string, std::string>> warnings = {
      {"Same.json", "• \"Same.json\" is listed 2 times in /data/hash.json, each time with the same digest."},
      {"Twice.json", "• Ignoring \"Twice.json\" in /data/hash.json, as it's listed 2 times with different digests."},
      {"Thrice.json", "• Ignoring \"Thrice.json\" in /data/hash.json, as it's listed 3 times with different digests."},
  };
  // A repeat that does no harm is reported as well, in other words than one that costs the file
  // its entry. The order is that in which the names first appear.
  EXPECT_EQ(list.warnings, warnings);

  // The update warns and fetches the name that two digests claim from neither.
  RemoteLocation remote;
  remote.publish("clonelists", {{"Twice.json", "a"}});
  remote.publish_hashes("clonelists", text);
  TempDir local;
  testing::internal::CaptureStderr();
  const UpdateSet found =
      get_updates(local / "clonelists", DataFileKind::clone_list, remote.base() + "/clonelists", {});
  const std::string err = testing::internal::GetCapturedStderr();
  // The published folder does hold a Twice.json, and it is still left out of the set.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].url, remote.base() + "/clonelists/Same.json");
  EXPECT_EQ(found[1].url, remote.base() + "/clonelists/Other.json");
  EXPECT_TRUE(contains(err, "as it's listed 2 times with different digests.")) << err;
}

TEST(RunUpdate, TheWholeUpdateKeepsToItsTime) {
  // A server that accepts and never answers: each file could take its own minute.
  DownloadPolicy slow = FAST;
  // Both limits for a single file are raised to a minute, so a test that ends within seconds shows
  // that the limit for the whole update stopped it.
  slow.low_speed_time = 60s;
  slow.file_time_limit = 60s;
  {
    SCOPED_TRACE("the program data takes the whole time");
    RemoteLocation remote;
    remote.server().add_handler("/config/internal-config.json",
                                [](const test_support::HttpRequest&) { return HttpReply::silence(); });
    for (const char* folder : {"clonelists", "metadata", "mias", "retroachievements"}) remote.publish(folder, {});
    LocalFolders local;
    DownloadPolicy policy = slow;
    // The program data is asked for first and gets no answer, so it uses up the second before any
    // list is requested.
    policy.update_time_limit = 1s;

    Captured run = capture_update(local.targets(remote.base()), policy);

    // A single request: running out of the update's time isn't followed by a retry.
    EXPECT_EQ(remote.requests_of("/config/internal-config.json"), 1);
    for (const char* folder : {"clonelists", "metadata", "mias", "retroachievements"}) {
      EXPECT_EQ(remote.requests_of(std::string("/") + folder + "/hash.json"), 0) << "no time was left for " << folder;
    }
    // A list that was never asked for counts as failed too, otherwise an update that ran out of
    // time could look complete.
    EXPECT_EQ(run.result.failed_digest_lists, 4);
    EXPECT_TRUE(run.result.failed());
    EXPECT_TRUE(contains(run.err, "failed to download within the update's time of 1 second.")) << run.err;
    EXPECT_TRUE(contains(run.err, "hash.json wasn't downloaded, as the update has had its time of 1 second."))
        << run.err;
  }
  {
    SCOPED_TRACE("the files on the ten threads take the whole time");
    RemoteLocation remote;
    std::map<std::string, std::string> files;
    // Twelve files for ten threads, so two have to wait for a thread and show whether it still
    // starts them after the time is up.
    for (int n = 0; n < 12; ++n) files["Slow " + std::to_string(n) + ".json"] = json_of("slow");
    remote.publish("clonelists", files);
    for (const auto& [name, contents] : files) {
      remote.server().add_handler("/clonelists/" + name,
                                  [](const test_support::HttpRequest&) { return HttpReply::silence(); });
    }
    for (const char* folder : {"metadata", "mias", "retroachievements"}) remote.publish(folder, {});
    LocalFolders local;
    DownloadPolicy policy = slow;
    policy.update_time_limit = 3s;

    Captured run = capture_update(local.targets(remote.base()), policy);

    int requested = 0;
    for (const auto& [name, contents] : files) requested += remote.requests_of("/clonelists/" + name);
    // Each thread is held by one silent file until the limit. The requests are added up over the
    // files because which ten come first isn't fixed.
    EXPECT_EQ(requested, 10) << "one file a thread, and none started once the time was up";
    // The twelve files and the program data, which is the one success. The two that were never
    // started stay in the total.
    EXPECT_EQ(run.result.downloads, 13);
    EXPECT_EQ(run.result.successes, 1);
    EXPECT_TRUE(contains(run.err, "• The update has had its time of 3 seconds: 2 files weren't downloaded."))
        << run.err;
    EXPECT_TRUE(contains(run.err, "• Some files failed to download.")) << run.err;
  }
  EXPECT_EQ(DownloadPolicy{}.update_time_limit, DOWNLOAD_UPDATE_TIME_LIMIT);
  // Fixes the default itself, so that a change of the constant is a deliberate one.
  EXPECT_EQ(DOWNLOAD_UPDATE_TIME_LIMIT, 5min);
  // Every file of the update may still use its own time.
  EXPECT_GE(DOWNLOAD_UPDATE_TIME_LIMIT, 2 * DOWNLOAD_FILE_TIME_LIMIT);
}

TEST(GetUpdates, WhatAFolderHoldsLocallyIsSkippedAndTheRestGoesOn) {
  RemoteLocation remote;
  remote.publish("clonelists", {{"Blocked.json", json_of("b")}, {"Fine.json", json_of("f")}});
  TempDir local;
  // A folder stands where the listed file should go. It can't be read as a file or replaced by
  // one, and it isn't the update's to remove.
  fs::create_directories(local / "clonelists/Blocked.json");
  write_file(local / "clonelists/Blocked.json/inside.txt", "kept");
  const std::string url = remote.base() + "/clonelists";

  testing::internal::CaptureStderr();
  UpdateSet found;
  // Unlike a file that can't be read, this costs one entry and no exception.
  EXPECT_NO_THROW(found = get_updates(local / "clonelists", DataFileKind::clone_list, url, {}));
  const std::string err = testing::internal::GetCapturedStderr();

  ASSERT_EQ(found.size(), 1u);
  // Fine.json comes after the blocked name in the list, so it proves that the loop went on.
  EXPECT_EQ(found[0].url, url + "/Fine.json");
  EXPECT_TRUE(contains(err, "• Ignoring \"Blocked.json\" in " + (local / "clonelists/hash.json").string() +
                                ", as a folder of that name is in the way."))
      << err;
  EXPECT_EQ(read_file(local / "clonelists/Blocked.json/inside.txt"), "kept");
}

TEST(RunUpdate, AHashListThatIsAFolderLocallyFailsThatFolderOnly) {
  RemoteLocation remote;
  remote.publish("clonelists", {{"A.json", json_of("a")}});
  remote.publish("metadata", {{"M.json", json_of("m")}});
  for (const char* folder : {"mias", "retroachievements"}) remote.publish(folder, {});
  LocalFolders local;
  // Takes the place of the list itself, so the new one can't be stored and there is no earlier one
  // to read.
  fs::create_directories(local.dir / "clonelists/hash.json");

  Captured run;
  // The fault belongs to one folder, and no exception may keep the metadata from being updated.
  EXPECT_NO_THROW(run = capture_update(local.targets(remote.base()), FAST));

  EXPECT_EQ(run.result.failed_digest_lists, 1);
  EXPECT_TRUE(fs::is_directory(local.dir / "clonelists/hash.json"));
  EXPECT_EQ(read_file(local.dir / "metadata/M.json"), json_of("m"));
  EXPECT_TRUE(
      contains(run.err, (local.dir / "clonelists/hash.json").string() + " isn't a file, can't update clone lists."))
      << run.err;
}

TEST(RunUpdate, ListedNamesAreShownWithTheirControlsEscapedAndNoneIsInstalled) {
  const std::string reversed = "Rlo\xE2\x80\xAEnosj.exe";  // shows as "Rloexe.json"
  const std::string zero_width = "Sky\xE2\x80\x8B.json";
  RemoteLocation remote;
  remote.publish("clonelists", {{reversed, json_of("r")}, {zero_width, json_of("z")}, {"Good.json", json_of("g")}});
  const std::string digest = digest_of(json_of("r"));
  // DEL and the C1 controls are put in unescaped, which JSON allows. The literal is divided after
  // \x9B because the digits "31" would otherwise be read as part of the escape. The list is
  // written after `publish`, whose digests for the good names are repeated here.
  remote.publish_hashes("clonelists", "{\"Del\x7F.json\": \"" + digest +
                                          "\", \"Csi\xC2\x9B"
                                          "31m.json\": \"" +
                                          digest + "\", \"Nel\xC2\x85.json\": \"" + digest + "\", \"" + reversed +
                                          "\": \"" + digest + "\", \"" + zero_width + "\": \"" +
                                          digest_of(json_of("z")) + "\", \"hash.json\": \"" + digest +
                                          "\", \"Good.json\": \"" + digest_of(json_of("g")) + "\"}");
  remote.publish_the_rest_empty();
  LocalFolders local;

  Captured run = capture_update(local.targets(remote.base()), FAST);

  // No raw DEL, C1 control, override or zero-width character reaches the console.
  for (const std::string raw : {"\x7F", "\xC2\x9B", "\xC2\x85", "\xE2\x80\xAE", "\xE2\x80\x8B"}) {
    // A raw control sequence in a name could change the colour or position of the console's text,
    // and an override could make the name in the warning read as another.
    EXPECT_EQ(run.err.find(raw), std::string::npos) << test_support::squash(run.err);
  }
  // Expected with a visible escape in place of the character, so the warning still tells which
  // name it means.
  EXPECT_TRUE(contains(run.err, "Ignoring the unsafe file name \"Del\\x7f.json\"")) << run.err;
  EXPECT_TRUE(contains(run.err, "Ignoring the unsafe file name \"Csi\\u009b31m.json\"")) << run.err;
  EXPECT_TRUE(contains(run.err, "Ignoring the unsafe file name \"Nel\\u0085.json\"")) << run.err;
  // A name that reorders what it shows, or hides a character, is refused too.
  EXPECT_TRUE(contains(run.err, "Ignoring the unsafe file name \"Rlo\\u202enosj.exe\"")) << run.err;
  EXPECT_TRUE(contains(run.err, "Ignoring the unsafe file name \"Sky\\u200b.json\"")) << run.err;
  EXPECT_TRUE(contains(run.err, "Ignoring the unsafe file name \"hash.json\"")) << run.err;
  EXPECT_FALSE(fs::exists(local.dir / "clonelists" / reversed));
  EXPECT_FALSE(fs::exists(local.dir / "clonelists" / zero_width));
  EXPECT_EQ(remote.requests_of("/clonelists/" + reversed), 0);
  // The one request is for the list. Taken as a data file, it would be requested a second time and
  // written over the local list.
  EXPECT_EQ(remote.requests_of("/clonelists/hash.json"), 1) << "the list is not fetched again as a data file";
  EXPECT_EQ(read_file(local.dir / "clonelists/Good.json"), json_of("g"));
  // The entries refused leave the update short of what was listed.
  EXPECT_EQ(run.result.skipped, 6);
  EXPECT_TRUE(run.result.failed());
  // The program data and Good.json. Skipped entries stand outside this count, so the line reads as
  // complete, and the line on skipped files and the missing green tell the rest.
  EXPECT_TRUE(contains(run.err, "• Done. Downloaded 2/2 files.")) << run.err;
  EXPECT_TRUE(contains(run.err, "• 6 listed files weren't installed; the warnings above say why.")) << run.err;
  EXPECT_FALSE(green_summary(run.err)) << run.err;
  EXPECT_FALSE(is_safe_file_name("Nel\xC2\x85.json"));
  // An accented letter also begins with the byte C3 and has a second byte above 7F, and must not
  // be taken for a control.
  EXPECT_TRUE(is_safe_file_name("Caf\xC3\xA9.json"));
}

namespace {

// A program folder of the built program whose program data points at `remote`, with the user
// settings that its first run makes.
struct UpdatingProgram {
  // Points both the local and the published program data at the test server, so an update doesn't
  // replace the address it was started with. The first run happens in here, before a test has
  // prepared its folders, so that the run a test makes is the one that updates.
  explicit UpdatingProgram(RemoteLocation& remote) {
    nlohmann::ordered_json data = nlohmann::ordered_json::parse(good_program_data());
    data["cloneListMetadataUrl"] = remote.base();
    remote.put_config(data.dump(2));
    program = test_support::make_program_folder(dir.path());
    write_file(dir / "config/internal-config.json", data.dump(2));
    run({"--update"});  // creates the user settings
  }

  test_support::CommandResult run(std::vector<std::string> args) const {
    // The arguments are taken by value so that the program's path can be put in front without
    // changing the caller's list.
    args.insert(args.begin(), program.string());
    test_support::ChildLimits limits;
    // Widened by the factor for slow builds, so the limit ends a run that hangs and not one that
    // is merely slow.
    limits.hang_seconds = 120 * test_support::SLOWDOWN;
    return test_support::run_command(args, dir.path(), "", limits);
  }

  TempDir dir;
  fs::path program;
};

}  // namespace

// `pellix --update` ends with status 0 only when every listed file was installed or current
// already, and its count covers every file it tried: a hash.json that fails, entries refused,
// a folder in a listed file's place and a file named by an option all end it with status 1.
TEST(UpdateClonelistsMetadata, PellixUpdateStatusAndCountTellTheTruth) {
  struct Case {
    std::string name;
    // Works on both sides, as a case may need something in the program folder as well as on the
    // server.
    std::function<void(RemoteLocation&, const fs::path&)> prepare;  // the remote and the program folder
    std::vector<std::string> options;
    int status;
    std::vector<std::string> said;
  };
  // In "entries refused" four files are listed: A.json makes 2 of 2 with the program data, and the
  // reserved name, the name with the override and the malformed digest make the 3. In the failing
  // case the 2 of 3 are the program data and M.json, with the list as the third. The option spells
  // its path "clonelists/./A.json", so the file must be recognised by where it is and not by its
  // spelling.
  const Case cases[] = {
      {"all current or installed",
       [](RemoteLocation& remote, const fs::path&) {
         remote.publish("clonelists", {{"A.json", json_of("a")}});
       },
       {},
       0,
       {"• Done. Downloaded 2/2 files."}},
      {"the only listed file has a folder in its place",
       [](RemoteLocation& remote, const fs::path& program) {
         remote.publish("clonelists", {{"A.json", json_of("a")}});
         fs::create_directories(program / "clonelists/A.json");
       },
       {},
       1,
       {"• Done. Downloaded 1 file.", "• 1 listed file wasn't installed; the warnings above say why."}},
      {"entries refused",
       [](RemoteLocation& remote, const fs::path&) {
         remote.publish("clonelists", {{"A.json", json_of("a")}});
         remote.publish_hashes("clonelists", "{\"A.json\": \"" + digest_of(json_of("a")) + "\", \"hash.json\": \"" +
                                                 digest_of(json_of("a")) + "\", \"Rlo\xE2\x80\xAEnosj.exe\": \"" +
                                                 digest_of(json_of("a")) + "\", \"B.json\": \"no digest\"}");
       },
       {},
       1,
       {"• Done. Downloaded 2/2 files.", "• 3 listed files weren't installed; the warnings above say why."}},
      {"a hash.json that fails",
       [](RemoteLocation& remote, const fs::path&) {
         remote.publish("metadata", {{"M.json", json_of("m")}});
         remote.server().add_status("/clonelists/hash.json", 500);
       },
       {},
       1,
       {"• Done. Downloaded 2/3 files.", "• Some files failed to download."}},
      {"a file named by an option",
       [](RemoteLocation& remote, const fs::path& program) {
         remote.publish("clonelists", {{"A.json", json_of("a")}});
         write_file(program / "clonelists/A.json", json_of("mine"));
       },
       {"--clonelist", "clonelists/./A.json"},
       1,
       {"clonelists/A.json as it is, as it's a file you named for this run: its published copy isn't downloaded.",
        "• 1 listed file wasn't installed; the warnings above say why."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteLocation remote;
    // Made before the case is prepared, as its first run must not meet the case's files.
    UpdatingProgram program(remote);
    c.prepare(remote, program.dir.path());
    // Comes after the preparation, so the folders that the case published keep their lists and the
    // others get empty ones that can't fail.
    remote.publish_the_rest_empty();
    std::vector<std::string> args = {"--update"};
    args.insert(args.end(), c.options.begin(), c.options.end());

    const test_support::CommandResult run = program.run(args);

    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& line : c.said) EXPECT_TRUE(contains(run.err, line)) << line << "\n" << run.err;
    // The colour of the summary has to agree with the exit status: green for 0 and not for 1.
    EXPECT_EQ(green_summary(run.err), c.status == 0) << run.err;
    if (c.name == "a file named by an option") {
      // The named file differs from the published one and would have been replaced as outdated, so
      // its old contents show that the option protected it.
      EXPECT_EQ(read_file(program.dir / "clonelists/A.json"), json_of("mine"));
    }
  }
}
