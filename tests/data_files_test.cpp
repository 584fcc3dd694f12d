// System data files: file names from the search name, where each kind is found, reading with
// the invalid-JSON question and the re-download, the minimum version check, and loading a DAT's
// clone list, MIA, RetroAchievements and metadata files.

#include "modules/data_files.hpp"
#include "modules/base/file_io.hpp"
#include "modules/clone_lists/update_clone_list_metadata.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "clone_lists/clone_list_test_support.hpp"
#include "http_test_server.hpp"
#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/config.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace test_support;
using namespace clone_list_test;
using Json = nlohmann::ordered_json;

namespace {

// The tag in this name is what sets the kinds apart: their naming rules shorten it, keep it or
// drop it.
const std::string PLAYSTATION = "Sony - PlayStation (MAME Redump)";

// A settings record whose data folders lie in `root`.
Config data_config(const fs::path& root) {
  // Only sets paths and creates nothing. The download location is on the local machine, and tests
  // that download replace it with their own server's address.
  Config config;
  config.path_clone_list = root / "clonelists";
  config.path_metadata = root / "metadata";
  config.path_mia = root / "mias";
  config.path_ra = root / "retroachievements";
  config.clone_list_metadata_download_location = "http://127.0.0.1:9/unused";
  return config;
}

// The search name is enough, since the data files' names are derived from it.
Dat dat_of(const std::string& search_name) {
  Dat dat;
  dat.search_name = search_name;
  return dat;
}

}  // namespace

// Clone lists and metadata share one rule, which turns "(MAME Redump)" into "(Redump)". MIA files
// keep the search name unchanged. RetroAchievements files drop the closing tag and a leading
// "Non-Redump - ", so "Non-Redump - Sega - Saturn" becomes "Sega - Saturn" for them and stays
// whole for a clone list.
TEST(DataFiles, FileNamesFollowEachKindsRule) {
  struct Case {
    std::string search_name;
    DataFileKind kind;
    std::string name;
  };
  const std::vector<Case> cases = {
      {PLAYSTATION, DataFileKind::clone_list, "Sony - PlayStation (Redump)"},
      {PLAYSTATION, DataFileKind::metadata, "Sony - PlayStation (Redump)"},
      {PLAYSTATION, DataFileKind::mia, "Sony - PlayStation (MAME Redump)"},
      {PLAYSTATION, DataFileKind::retroachievements, "Sony - PlayStation"},
      {"Non-Redump - Sega - Saturn", DataFileKind::clone_list, "Non-Redump - Sega - Saturn"},
      {"Non-Redump - Sega - Saturn", DataFileKind::retroachievements, "Sega - Saturn"},
      {"Nintendo - Game Boy (No-Intro)", DataFileKind::retroachievements, "Nintendo - Game Boy"},
      {"Nintendo - Game Boy (No-Intro)", DataFileKind::mia, "Nintendo - Game Boy (No-Intro)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search_name + " / " + std::string(data_file_words(c.kind)));
    EXPECT_EQ(data_file_name(c.kind, c.search_name), c.name);
  }
}

// The cases fix the order of precedence: the system's own file if its override is on, then the
// custom file, the test folder, the folder chosen in the window, and last the default folder.
// Several cases set more than one of these, so that a lower rule would win if the order changed.
TEST(DataFiles, FirstApplyingRuleGivesThePath) {
  TempDir dir;
  WorkingFolder working(dir.path());
  // Taken after the change of working folder, because the cases use it as the path of an option
  // that names no file.
  const std::string cwd = absolute_path("");
  // This folder is never created. The location is worked out from the settings alone and doesn't
  // depend on whether a file is there.
  const std::string root = (dir / "program").string();
  // The marker has to be exactly "true". With "True" the system file is passed over, as it is with
  // "false", and the next rule decides.
  const SettingsEntries paths_true = {SettingsEntry::map("override", "true")};
  const SettingsEntries paths_false = {SettingsEntry::map("override", "false")};
  struct Case {
    std::string label;
    SettingsEntries path_settings;
    std::string system_file;
    std::string custom_file;
    bool test = false;
    std::string window_folder;
    DataFileKind kind = DataFileKind::clone_list;
    std::string path;
    // Empty unless the kind is RetroAchievements and the file comes from the default folder or the
    // window's folder.
    std::string chd_path;
  };
  const std::vector<Case> cases = {
      {"default folder",
       {},
       "",
       "",
       false,
       "",
       DataFileKind::clone_list,
       root + "/clonelists/Sony - PlayStation (Redump).json",
       ""},
      {"default folder, MIA",
       {},
       "",
       "",
       false,
       "",
       DataFileKind::mia,
       root + "/mias/Sony - PlayStation (MAME Redump).json",
       ""},
      {"default folder, RetroAchievements",
       {},
       "",
       "",
       false,
       "",
       DataFileKind::retroachievements,
       root + "/retroachievements/Sony - PlayStation.json",
       root + "/retroachievements/Sony - PlayStation (CHD).json"},
      {"window folder",
       {},
       "",
       "",
       false,
       "/media/lists",
       DataFileKind::retroachievements,
       "/media/lists/Sony - PlayStation.json",
       "/media/lists/Sony - PlayStation (CHD).json"},
      {"test mode",
       {},
       "",
       "",
       true,
       "/media/lists",
       DataFileKind::retroachievements,
       "tests/retroachievements/Sony - PlayStation.json",
       ""},
      {"test mode, metadata",
       {},
       "",
       "",
       true,
       "",
       DataFileKind::metadata,
       "tests/metadata/Sony - PlayStation (Redump).json",
       ""},
      {"custom file",
       {},
       "",
       "/lists/custom.json",
       true,
       "/media/lists",
       DataFileKind::retroachievements,
       "/lists/custom.json",
       ""},
      {"custom file that is the working folder",
       {},
       "",
       cwd,
       false,
       "",
       DataFileKind::clone_list,
       root + "/clonelists/Sony - PlayStation (Redump).json",
       ""},
      {"system file with the marker", paths_true, "systems/ps1.json", "/lists/custom.json", true, "",
       DataFileKind::retroachievements, "systems/ps1.json", ""},
      {"system file without the marker", paths_false, "systems/ps1.json", "/lists/custom.json", false, "",
       DataFileKind::clone_list, "/lists/custom.json", ""},
      {"system file with a capitalised marker",
       {SettingsEntry::map("override", "True")},
       "systems/ps1.json",
       "",
       false,
       "",
       DataFileKind::clone_list,
       root + "/clonelists/Sony - PlayStation (Redump).json",
       ""},
      {"empty system path with the marker", paths_true, "", "/lists/custom.json", false, "", DataFileKind::mia,
       "/lists/custom.json", ""},
      // A paths section that overrides without naming the file gives the working folder, which
      // names no file: neither the custom file nor the default file is read.
      {"system path that is the working folder", paths_true, cwd, "/lists/custom.json", false, "",
       DataFileKind::clone_list, cwd, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = data_config(root);
    config.system_user_path_settings = c.path_settings;
    // The same value goes into the settings of all four kinds, so a case only has to name the kind
    // it asks for.
    config.system_clone_list = config.system_metadata_file = config.system_mia_file = config.system_ra_file =
        c.system_file;
    config.user_input.clone_list = config.user_input.metadata = config.user_input.mia = config.user_input.ra =
        c.custom_file;
    config.user_input.test = c.test;
    config.user_input.user_clone_list_location = config.user_input.user_metadata_location =
        config.user_input.user_mia_location = config.user_input.user_ra_location = c.window_folder;
    const DataFileLocation location = find_data_file(c.kind, PLAYSTATION, config);
    EXPECT_EQ(location.path, c.path);
    EXPECT_EQ(location.chd_path, c.chd_path);
  }
}

TEST(DataFiles, SearchNameThatIsNotOnePathComponentNamesNoDefaultFile) {
  Config config = data_config("/program");
  // The search name comes from the DAT, so it must not be able to lead out of the data folder.
  // Both kinds of slash are refused on every platform, along with the two dot names, the empty
  // name and a control character.
  const std::vector<std::string> names = {"../../etc/passwd", "Sega/Saturn", "Sega\\Saturn", "..", ".", "",
                                          "Bad\nName"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const DataFileLocation location = find_data_file(DataFileKind::clone_list, name, config);
    EXPECT_EQ(location.path, "");
    // The RetroAchievements rule removes the tag first, so ".. (Redump)" turns into ".." and has
    // to be caught after the shortening, for the companion file as well.
    EXPECT_EQ(find_data_file(DataFileKind::retroachievements, name + " (Redump)", config).chd_path, "");
  }
  // A name that is empty once the tags are removed names no file either.
  EXPECT_EQ(find_data_file(DataFileKind::retroachievements, " (Redump)", config).path, "");
  // The custom file still counts: it does not come from the DAT.
  config.user_input.clone_list = "/lists/custom.json";
  // The same sort of name as above, yet a path is given, because the search name plays no part in
  // it.
  EXPECT_EQ(find_data_file(DataFileKind::clone_list, "../x", config).path, "/lists/custom.json");
  // Names with dots inside stay usable.
  EXPECT_EQ(find_data_file(DataFileKind::mia, "Acme - Vector..Box", data_config("/program")).path,
            "/program/mias/Acme - Vector..Box.json");
}

TEST(DataFiles, VersionsCompareAsNumbers) {
  struct Case {
    std::string min_version;
    bool out_of_date;
  };
  // Compared with 2.4.9, part by part as numbers: "2.4.10" is newer since 10 is more than 9,
  // though it sorts lower as text. Missing parts count as 0, so "2.5" acts as 2.5.0 and "2" as
  // 2.0.0. A fourth part has no effect, and text that isn't a version asks for nothing.
  const std::vector<Case> cases = {
      {"2.4", false},     {"2.4.9", false}, {"2.4.0", false},  {"2.4.10", true}, {"2.4.9.1", false},
      {"2.5", true},      {"2.5.0", true},  {"3.0.0", true},   {"3", true},      {"2", false},
      {"1.99.99", false}, {"2.10", true},   {"2.3.99", false}, {"", false},      {"two.four", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min_version);
    EXPECT_EQ(version_out_of_date(c.min_version, "2.4.9"), c.out_of_date);
  }
  EXPECT_TRUE(version_out_of_date("2.4.10", "2.4.9"));
  EXPECT_FALSE(version_out_of_date("2.4.9", "2.4.10"));
  // With one argument the comparison is against the version the program was built with.
  EXPECT_FALSE(version_out_of_date(PELLIX_PROJECT_VERSION)) << "by default the program's own version counts";
  EXPECT_TRUE(version_out_of_date("999"));
}

// The questions come from a comparison with the program's own version, so these numbers hold while
// that version is at least 2.4.0 and below 2.4.10. Raising it further means choosing new numbers
// here.
TEST(DataFiles, MinimumVersionAsksUntilYesOrNo) {
  {
    // Only a lower-case "y" or "n" is an answer. "Y" and "yes" are each met with the question
    // again, which makes three questions in all.
    StdinFeed answers("Y\nyes\ny\n");
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(minimum_version("2.5", "clonelists/Sky.json", nullptr));
    const std::string err = flat(testing::internal::GetCapturedStderr());
    EXPECT_EQ(count_of(err, "Continue? (y/n)"), 3u);
    // The version is shown with three parts, so "2.5" is printed as 2.5.0.
    EXPECT_NE(err.find("requires Pellix 2.5.0 or higher. Behavior might be unpredictable."), std::string::npos);
    EXPECT_NE(err.find("clonelists/Sky.json"), std::string::npos);
    // The three lines above are erased first, in one plain message.
    EXPECT_EQ(err.rfind(Font::end + Font::overwrite + Font::overwrite + Font::overwrite + Font::end, 0), 0u);
  }
  {
    StdinFeed answers("n\n");
    testing::internal::CaptureStderr();
    // Written out instead of using EXPECT_THROW because the status inside the exception is checked
    // too.
    try {
      minimum_version("2.4.10", "x.json", nullptr);
      ADD_FAILURE() << "declining must end the run";
    } catch (const ExitStatus& exit) {
      EXPECT_EQ(exit.status, 1);
    }
    // The text isn't needed, but the capture has to be ended: GoogleTest allows one capture of a
    // stream at a time, and the next block starts another.
    testing::internal::GetCapturedStderr();
  }
  {
    StdinFeed answers("");  // the end of input counts as "n"
    // With a UserInput given, declining ends the run through a different exception than with null,
    // so that the caller can tell the two ways of ending apart.
    UserInput gui_input;
    testing::internal::CaptureStderr();
    try {
      minimum_version("3.0.0", "x.json", &gui_input);
      ADD_FAILURE() << "declining must end the run";
    } catch (const ExitPellix& exit) {
      EXPECT_EQ(exit.status, 1);
    }
    testing::internal::GetCapturedStderr();
  }
  {
    // The end of input would count as "n" and throw, so returning quietly shows that no question
    // was put.
    StdinFeed answers("");
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(minimum_version("2.4", "x.json", nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// Calls load_data with prepared answers on standard input and keeps what it printed in err. Each
// test has its own temporary folder and settings. The folder for clone lists exists from the
// start, while the file in it is written by the tests that need one.
class LoadDataTest : public testing::Test {
 protected:
  void SetUp() override {
    config = data_config(dir.path());
    fs::create_directories(dir / "clonelists");
    file = (dir / "clonelists" / "Sky System (Redump).json").string();
  }

  // Each call is a run of its own: what an earlier call was answered is forgotten.
  Json load(const std::string& answers, const std::string& path, const std::string& kind = "clone list") {
    config.data_file_stand_ins.clear();
    StdinFeed feed(answers);
    testing::internal::CaptureStderr();
    Json data;
    try {
      data = load_data(path, kind, config);
    } catch (...) {
      // The capture is ended before the exception goes on, so that the test can read the message
      // and the next capture can start.
      err = flat(testing::internal::GetCapturedStderr());
      throw;
    }
    err = flat(testing::internal::GetCapturedStderr());
    return data;
  }

  // Answers load_data's questions with `answers` for the file `path`, whose published copy goes
  // to `published`.
  Json load_data_answering(const std::string& answers, const std::string& path, const std::string& published) {
    config.data_file_stand_ins.clear();
    StdinFeed feed(answers);
    testing::internal::CaptureStderr();
    // The fourth argument says where a downloaded copy belongs. It matters when the file being
    // read is the user's own and must not be replaced.
    const Json data = load_data(path, "clone list", config, published);
    err = flat(testing::internal::GetCapturedStderr());
    return data;
  }

  // Serves `body` as `name` in the remote folder `folder`, with a hash.json giving its digest.
  static void publish(HttpTestServer& server, const std::string& folder, const std::string& name,
                      const std::string& body) {
    server.add_file(folder + "/" + name, body);
    // The digest is computed from the body that is served, so a copy published this way passes the
    // digest check. A test in which it is refused is therefore about something else, such as its
    // contents.
    server.add_file(folder + "/hash.json", Json{{name, sha256_text(body)}}.dump());
  }

  TempDir dir;
  Config config;
  // The place where the program itself keeps the clone list of the test system. It follows the
  // naming rule, so import_clone_list_mia_ra arrives at the same path.
  std::string file;
  // What the latest load printed to standard error, passed through flat() so that the searches
  // below can match whole sentences.
  std::string err;
};

TEST_F(LoadDataTest, MissingFileOrFolderGivesEmptyDataQuietly) {
  EXPECT_EQ(load("", file), Json::object());
  EXPECT_EQ(err, "");
  // A folder and an empty path are treated like a missing file: empty data and no message.
  EXPECT_EQ(load("", (dir / "clonelists").string()), Json::object());
  EXPECT_EQ(err, "");
  EXPECT_EQ(load("", ""), Json::object());
}

TEST_F(LoadDataTest, ValidFileGivesItsTopLevelObject) {
  write_file(file, R"({"description": {"minimumVersion": "2.4"}, "variants": [{"group": "Sky"}]})");
  const Json data = load("", file);
  EXPECT_EQ(data["variants"][0]["group"], "Sky");
  EXPECT_EQ(data.begin().key(), "description");  // key order kept
  // Valid JSON with a list at the top isn't damaged, so it gives empty data without the question
  // about a redownload.
  write_file(file, R"(["not", "an", "object"])");
  EXPECT_EQ(load("", file), Json::object());
  EXPECT_EQ(err, "");
}

TEST_F(LoadDataTest, InvalidJsonAnsweredNoGivesEmptyData) {
  struct Case {
    std::string label;
    std::string contents;
    std::string answers;
    std::size_t questions;
  };
  // The first three files break off in the middle of a list. In the last one the byte C3 opens a
  // two-byte UTF-8 sequence, but 28 can't continue it, so the text counts as invalid JSON although
  // its brackets match. Capital letters are no answer: "Y", "N" and "n" take three questions.
  const std::vector<Case> cases = {
      {"end of input", "{\"variants\": [", "", 1},
      {"n", "{\"variants\": [", "n\n", 1},
      {"capital Y asks again", "{\"variants\": [", "Y\nN\nn\n", 3},
      {"invalid UTF-8", "{\"variants\": \"\xC3\x28\"}", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(file, c.contents);
    EXPECT_EQ(load(c.answers, file, "metadata file"), Json::object());
    EXPECT_EQ(count_of(err, "Would you like to redownload the metadata file to fix this? (y/n)"), c.questions);
    EXPECT_NE(err.find(file), std::string::npos);
    EXPECT_NE(err.find("metadata file contains invalid JSON. Pellix won't be able to detect clones as accurately."),
              std::string::npos);
    EXPECT_EQ(read_file(file), c.contents) << "declining leaves the file as it was";
  }
}

TEST_F(LoadDataTest, YesDownloadsTheFileFromItsKindsFolderAndReadsItAgain) {
  HttpTestServer server;
  const std::string published = R"({"variants": [{"group": "Fixed"}]})";
  publish(server, "/data/clonelists", "Sky System (Redump).json", published);
  // The location ends in a slash here and has none in the test of wrong shapes further down. Both
  // must lead to the same request path, without a doubled slash.
  config.clone_list_metadata_download_location = server.url("/data/");
  write_file(file, "{broken");
  // No separate place for the published copy is given, so the damaged file itself is replaced and
  // then read again within the same call.
  const Json data = load("y\n", file);
  EXPECT_EQ(data["variants"][0]["group"], "Fixed");
  // The program's own file is the one written over.
  EXPECT_EQ(read_file(file), published);
  const std::size_t downloading = err.find("• Downloading " + Font::b + file + Font::be + "... ");
  ASSERT_NE(downloading, std::string::npos);
  // The search starts at the download line, so that the word has to come after it.
  EXPECT_NE(err.find("done.", downloading), std::string::npos);
  EXPECT_EQ(err.find("left as it is"), std::string::npos) << err;
  EXPECT_EQ(server.request_count("/data/clonelists/Sky System (Redump).json"), 1);
  // The digest list it was checked against stays beside it, as an update leaves it.
  EXPECT_EQ(server.request_count("/data/clonelists/hash.json"), 1);
  EXPECT_TRUE(fs::exists(dir / "clonelists" / "hash.json"));
}

// A redownload that fails (a copy that is still invalid, a 404, a server that answers 500) is
// not offered again: the run goes on without the file, and says so.
TEST_F(LoadDataTest, AFailedRedownloadIsAskedOnceAndTheRunGoesOnWithoutTheFile) {
  struct Case {
    std::string label;
    std::string kind;
    HttpReply reply;  // of the data file; the hash.json gives the digest of "still {broken"
    int requests;     // of the data file
  };
  const Case cases[] = {
      {"a copy still invalid", "RetroAchievements CHD file", HttpReply::ok("still {broken"), 1},
      {"404", "RetroAchievements file", HttpReply::error(404), 1},
      {"500", "RetroAchievements file", HttpReply::error(500), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HttpTestServer server;
    const std::string ra_file = (dir / "retroachievements" / "Sky System.json").string();
    // In the first case the digest of the copy is right, so only the check of its contents can
    // turn it down. The handler added next answers for the data file, while hash.json stays as
    // published here.
    publish(server, "/retroachievements", "Sky System.json", "still {broken");
    server.add_handler("/retroachievements/Sky System.json", [&c](const HttpRequest&) { return c.reply; });
    config.clone_list_metadata_download_location = server.base_url();
    write_file(ra_file, "{broken");

    // However many times the answer is "y", it is asked for once.
    EXPECT_EQ(load("y\ny\ny\ny\n", ra_file, c.kind), Json::object());

    // Four answers are waiting, so a question repeated after the failure would be answered and
    // counted.
    EXPECT_EQ(count_of(err, "(y/n)"), 1u) << err;
    EXPECT_EQ(server.request_count("/retroachievements/Sky System.json"), c.requests);
    EXPECT_EQ(err.find("done."), std::string::npos) << "a failed download prints no done.";
    EXPECT_NE(err.find("Warning" + Font::be + ": The published " + c.kind +
                       " couldn't be downloaded, so this run goes on without the " + c.kind + " " + Font::b + ra_file +
                       Font::be + "."),
              std::string::npos)
        << err;
    // A failed download leaves the damaged file byte for byte as it was.
    EXPECT_EQ(read_file(ra_file), "{broken");
  }
}

// One question per file and run: the next DAT of the same system gets what the first answer
// gave, the published copy or nothing, without a question.
TEST_F(LoadDataTest, AFileIsAskedAboutOncePerRun) {
  HttpTestServer server;
  const std::string published = R"({"variants": [{"group": "Published"}]})";
  publish(server, "/clonelists", "Sky System (Redump).json", published);
  config.clone_list_metadata_download_location = server.base_url();
  const std::string mine = (dir / "mine.json").string();
  struct Case {
    std::string label;
    std::string answers;
    bool published;
  };
  const Case cases[] = {{"n", "n\n", false}, {"y", "y\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Makes each case a new run. Within a case this record is kept from load to load, and it is
    // what stops the second question.
    config.data_file_stand_ins.clear();
    write_file(mine, "{broken");
    // The extra answers are there for questions that must not come. Without them a second question
    // would meet the end of input and look like a refusal.
    StdinFeed feed(c.answers + "y\ny\n");
    testing::internal::CaptureStderr();
    std::vector<Json> loaded;
    // Three loads stand for three DATs of one system: the first asks, the other two reuse its
    // outcome.
    for (int dat = 0; dat < 3; ++dat) loaded.push_back(load_data(mine, "clone list", config, file));
    err = flat(testing::internal::GetCapturedStderr());

    EXPECT_EQ(count_of(err, "(y/n)"), 1u) << err;
    for (const Json& data : loaded) {
      EXPECT_EQ(data.contains("variants"), c.published) << data.dump();
    }
    EXPECT_EQ(read_file(mine), "{broken");
    if (!c.published) {
      // After a refusal, the second and third loads each say that the question has been put
      // already, hence 2.
      EXPECT_EQ(count_of(err, "contains invalid JSON, and this run has asked about it already"), 2u) << err;
    }
  }
  // The server serves both cases. The refusal makes no request and the three loads after "y" share
  // one download, which gives 1 in total.
  EXPECT_EQ(server.request_count("/clonelists/Sky System (Redump).json"), 1);
}

TEST_F(LoadDataTest, ADownloadOfTheWrongShapeIsNotPutInPlace) {
  struct Case {
    std::string kind;
    std::string folder;
    std::string body;
    std::string reason;
  };
  // Each body comes with a correct digest, so it is the shape that gets it refused. The first is
  // the kind of error reply that is valid JSON and an object: metadata entries have to be objects
  // themselves, and "message" holds a string.
  const Case cases[] = {
      {"metadata file", "metadata", R"({"message": "API rate limit exceeded"})",
       "its entry \"message\" isn't an object"},
      {"clone list", "clonelists", R"({"variants": {"group": "Sky"}})", "its \"variants\" member isn't a list"},
      {"MIA file", "mias", "[]", "it isn't a JSON object"},
      {"RetroAchievements file", "retroachievements", "<html>Sign in</html>", "it isn't valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    HttpTestServer server;
    publish(server, "/data/" + c.folder, "Sky System (Redump).json", c.body);
    config.clone_list_metadata_download_location = server.url("/data");
    const std::string own = (dir / c.folder / "Sky System (Redump).json").string();
    write_file(own, "{broken");

    // A second answer is at hand, but the count of questions below shows that it isn't used.
    EXPECT_EQ(load("y\nn\n", own, c.kind), Json::object());

    EXPECT_EQ(read_file(own), "{broken");
    EXPECT_EQ(server.request_count("/data/" + c.folder + "/Sky System (Redump).json"), 1);
    EXPECT_EQ(count_of(err, "(y/n)"), 1u);
    EXPECT_NE(err.find("isn't usable: " + c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find("done."), std::string::npos) << err;
  }
}

TEST_F(LoadDataTest, AFileTheUserNamedIsNeverWrittenOver) {
  HttpTestServer server;
  const std::string published = R"({"variants": [{"group": "Published"}]})";
  publish(server, "/clonelists", "Sky System (Redump).json", published);
  config.clone_list_metadata_download_location = server.base_url();
  // Lies outside the program's data folders and has a different file name, so nothing but the
  // fourth argument links it to the published list.
  const std::string mine = (dir / "mine" / "My List.json").string();
  write_file(mine, "{my own, broken");

  StdinFeed feed("y\n");
  testing::internal::CaptureStderr();
  const Json data = load_data(mine, "clone list", config, file);
  err = flat(testing::internal::GetCapturedStderr());

  // The three results belong together: the user's file is unchanged, the published copy is in the
  // program's folder, and the data returned comes from that copy.
  EXPECT_EQ(read_file(mine), "{my own, broken");
  EXPECT_EQ(read_file(file), published) << "the published copy goes to the program's folder";
  EXPECT_EQ(data["variants"][0]["group"], "Published") << "and the run reads it";
  EXPECT_NE(err.find(mine + Font::be +
                     " isn't a file of Pellix's own, so it's left as it is: the published clone "
                     "list goes to " +
                     Font::b + file + Font::be + " instead."),
            std::string::npos)
      << err;
  const std::size_t downloading = err.find("• Downloading " + Font::b + file + Font::be + "... ");
  ASSERT_NE(downloading, std::string::npos) << err;
  EXPECT_NE(err.find("done.", downloading), std::string::npos) << err;
  EXPECT_NE(err.find("• This run reads the published clone list in its place."), std::string::npos) << err;
  EXPECT_EQ(count_of(err, "(y/n)"), 1u);
}

TEST_F(LoadDataTest, ARedownloadIsCheckedAgainstThePublishedDigests) {
  struct Case {
    std::string label;
    std::string hashes;  // the published hash.json; empty: none
    std::string reason;
  };
  const std::string body = R"({"variants": []})";
  const std::string name = "Sky System (Redump).json";
  // A redownload needs a digest that can be compared. A missing hash.json, an empty entry and a
  // list that names only another file come down to the same reason. The second case has 64
  // hexadecimal digits, the length of a SHA-256 digest, so it is a proper digest that doesn't
  // match.
  const Case cases[] = {
      {"no hash.json", "", "has no digest in"},
      {"another digest", Json{{name, std::string(64, 'a')}}.dump(),
       "its SHA-256 digest isn't the one that hash.json gives"},
      {"an empty digest", Json{{name, ""}}.dump(), "has no digest in"},
      {"not listed", Json{{"Other.json", sha256_text(body)}}.dump(), "has no digest in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HttpTestServer server;
    server.add_file("/clonelists/" + name, body);
    if (!c.hashes.empty()) server.add_file("/clonelists/hash.json", c.hashes);
    config.clone_list_metadata_download_location = server.base_url();
    const std::string mine = (dir / "mine.json").string();
    write_file(mine, "{broken");
    // Removed so that the download would have to create the folder again. The check after the load
    // then shows that a refused copy leaves no empty folder behind.
    fs::remove_all(dir / "clonelists");

    EXPECT_EQ(load_data_answering("y\nn\n", mine, file), Json::object());

    EXPECT_EQ(read_file(mine), "{broken");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(dir / "clonelists")) << "a folder made for nothing is taken away";
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find("done."), std::string::npos) << err;
  }
}

TEST_F(LoadDataTest, ACustomCloneListOfTheRunIsLeftAndThePublishedOneIsRead) {
  HttpTestServer server;
  const std::string published = R"({"variants": [{"group": "Published"}]})";
  publish(server, "/clonelists", "Sky System (Redump).json", published);
  config.clone_list_metadata_download_location = server.base_url();
  const std::string mine = (dir / "custom.json").string();
  write_file(mine, "{broken");
  // This marks the file as one that the user named, the same as giving it on the command line.
  config.user_input.clone_list = mine;

  StdinFeed feed("y\n");
  testing::internal::CaptureStderr();
  // Goes through the whole import: the custom path decides what is read first, and the search
  // name, shortened to "Sky System (Redump)", decides where the published copy goes.
  const CloneList list = import_clone_list_mia_ra(dat_of("Sky System (MAME Redump)"), nullptr, config);
  err = flat(testing::internal::GetCapturedStderr());

  EXPECT_EQ(read_file(mine), "{broken");
  EXPECT_EQ(read_file(file), published);
  ASSERT_EQ(list.variants.size(), 1u);
  EXPECT_EQ(list.variants[0]["group"], "Published");
}

TEST(DataFiles, ShapeOfEachKind) {
  struct Case {
    DataFileKind kind;
    std::string text;
    bool fits;
  };
  // A member that is absent is no error, so an unknown object still fits as a clone list. A known
  // member of the wrong type is one, and null counts as wrong. Metadata has no fixed members, so
  // each of its entries has to be an object, and an empty object fits.
  const Case cases[] = {
      {DataFileKind::clone_list, R"({"description": {"minimumVersion": "2.4"}, "variants": []})", true},
      {DataFileKind::clone_list, R"({"somethingElse": 1})", true},
      {DataFileKind::clone_list, R"({"description": "2.4"})", false},
      {DataFileKind::clone_list, R"({"variants": null})", false},
      {DataFileKind::metadata, R"({"Title [USA]": {"languages": ["En"]}})", true},
      {DataFileKind::metadata, "{}", true},
      {DataFileKind::metadata, R"({"Title [USA]": ["En"]})", false},
      {DataFileKind::mia, R"({"mias": ["a"]})", true},
      {DataFileKind::mia, R"({"mias": "a"})", false},
      {DataFileKind::retroachievements, R"({"retroachievements": []})", true},
      {DataFileKind::retroachievements, R"({"retroachievements": {}})", false},
      {DataFileKind::retroachievements, R"("text")", false},
      {DataFileKind::clone_list, "", false},
      {DataFileKind::metadata, "{\"A\": {}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(data_file_words(c.kind)) + ": " + c.text);
    // The result is the reason for a refusal, and empty text means that the contents fit.
    EXPECT_EQ(data_file_error(c.kind, c.text).empty(), c.fits) << data_file_error(c.kind, c.text);
  }
}

TEST_F(LoadDataTest, UnreadableFileIsReportedAndThrown) {
  // A file that opens but cannot be read: the start of a process's memory is never mapped.
  const std::string unreadable = "/proc/self/mem";
  // Such a file exists on Linux. Elsewhere there is nothing that opens and then fails to read, so
  // the test is skipped.
  if (!fs::is_regular_file(unreadable)) GTEST_SKIP() << "no process memory file";
  EXPECT_THROW(load("", unreadable), std::system_error);
  EXPECT_NE(err.find("Error"), std::string::npos);
  EXPECT_NE(err.find(unreadable), std::string::npos);
  // A failed read must not be taken for damaged contents, because that would lead to the offer to
  // replace the file.
  EXPECT_EQ(err.find("invalid JSON"), std::string::npos);

  if (geteuid() == 0) return;  // the superuser opens every file
  write_file(file, "{}");
  fs::permissions(file, fs::perms::none);
  EXPECT_THROW(load("", file), std::system_error);
  fs::permissions(file, fs::perms::owner_all);
  EXPECT_NE(err.find(file), std::string::npos);
}

// The kind is matched against exact words, and the extra s is enough to miss. The file doesn't
// exist in this test, so the kind is refused even where a missing file would otherwise give empty
// data.
TEST_F(LoadDataTest, UnknownKindIsRefused) { EXPECT_THROW(load("", file, "clone lists"), std::invalid_argument); }

// Provides one system with a file of every kind, so that a test can show which of them a given set
// of options reads. The file names differ because each kind shortens the search name by its own
// rule.
class ImportDataFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    config = data_config(dir.path());
    // The minimum version is one that the program satisfies, so loading this list asks nothing.
    write_file(dir / "clonelists" / "Sky System (Redump).json",
               R"j({"description": {"name": "Sky", "minimumVersion": "2.4"}, "categories": ["x"],
                   "variants": [{"group": "Cloud Chaser", "titles": [{"searchTerm": "Cloud Chaser"}]},
                                {"group": "Sky Runner", "titles": [{"searchTerm": "Sky Runner"}]}]})j");
    write_file(dir / "mias" / "Sky System (MAME Redump).json",
               R"j({"mias": [{"crc": "1a2b3c4d", "name": "Cloud Chaser (Track 2).bin"}]})j");
    write_file(dir / "retroachievements" / "Sky System.json",
               R"j({"retroachievements": [{"crc": "0a0b0c0d", "name": "Cloud Chaser (USA)"}]})j");
    // The companion has an entry with a sha1 and no crc, which tells it apart from the main file's
    // entry once the two lists are joined.
    write_file(dir / "retroachievements" / "Sky System (CHD).json",
               R"j({"retroachievements": [{"sha1": "00112233445566778899aabbccddeeff00112233"}]})j");
    // One entry is deliberately not an object, and two have no local name. The map built from this
    // has to cope with both.
    write_file(dir / "metadata" / "Sky System (Redump).json",
               R"j({"Cloud Chaser (Japan)": {"languages": ["Ja"], "localName": "Kumo Chaser"},
                   "Sky Runner (USA)": {"languages": ["nolang"]},
                   "Sky Runner (Europe)": {"languages": []},
                   "Broken Entry": "not an object"})j");
  }
  TempDir dir;
  Config config;
  // Standard input is at its end for the whole test, which counts as "n". An unexpected question
  // is therefore answered at once and doesn't wait for a terminal.
  StdinFeed no_answers{""};
};

TEST_F(ImportDataFilesTest, LoadsCloneListAndTheListsTheOptionsAskFor) {
  const Dat dat = dat_of("Sky System (MAME Redump)");
  CloneList plain = import_clone_list_mia_ra(dat, nullptr, config);
  EXPECT_EQ(plain.min_pellix_version, "2.4");
  ASSERT_EQ(plain.variants.size(), 2u);
  EXPECT_EQ(plain.variants[1]["group"], "Sky Runner");
  // The files for both lists exist, so they are empty because the options are off and not because
  // nothing was found.
  EXPECT_TRUE(plain.mias.empty());
  EXPECT_TRUE(plain.retroachievements.empty());

  config.user_input.label_mia = true;
  config.user_input.label_retro = true;
  CloneList labelled = import_clone_list_mia_ra(dat, nullptr, config);
  ASSERT_EQ(labelled.mias.size(), 1u);
  EXPECT_EQ(labelled.mias[0]["crc"], "1a2b3c4d");
  // The CHD companion's entries follow the first file's.
  ASSERT_EQ(labelled.retroachievements.size(), 2u);
  EXPECT_EQ(labelled.retroachievements[0]["crc"], "0a0b0c0d");
  EXPECT_TRUE(labelled.retroachievements[1].contains("sha1"));
}

TEST_F(ImportDataFilesTest, ChdCompanionIsReadOnlyBesideTheDefaultOrWindowFile) {
  config.user_input.label_retro = true;
  // The custom path is the very file that the default rule would find. Naming it is enough to
  // leave out the companion beside it, which gives 1 entry and not 2.
  config.user_input.ra = (dir / "retroachievements" / "Sky System.json").string();
  EXPECT_EQ(import_clone_list_mia_ra(dat_of("Sky System (Redump)"), nullptr, config).retroachievements.size(), 1u);

  // The custom file has to be cleared first, since it would win over the window's folder.
  config.user_input.ra.clear();
  config.user_input.user_ra_location = (dir / "retroachievements").string();
  EXPECT_EQ(import_clone_list_mia_ra(dat_of("Sky System (Redump)"), nullptr, config).retroachievements.size(), 2u);

  TempDir working;
  // Test mode looks in a folder relative to the working folder, so the test moves into one that
  // has it.
  WorkingFolder in_working(working.path());
  fs::create_directories(working / "tests" / "retroachievements");
  fs::copy(dir / "retroachievements", working / "tests" / "retroachievements", fs::copy_options::recursive);
  config.user_input.test = true;
  // The copied folder contains the companion too, and the window's folder is still set. The single
  // entry shows that test mode overrides that folder and doesn't read the companion.
  EXPECT_EQ(import_clone_list_mia_ra(dat_of("Sky System (Redump)"), nullptr, config).retroachievements.size(), 1u);
}

TEST_F(ImportDataFilesTest, SystemWithoutFilesGetsEmptyMinimumVersion) {
  // Without a file there is no version to require, so the import ends without a question and with
  // empty lists.
  const CloneList none = import_clone_list_mia_ra(dat_of("Unknown System"), nullptr, config);
  EXPECT_EQ(none.min_pellix_version, "");
  EXPECT_TRUE(none.variants.empty());
  EXPECT_TRUE(import_metadata(dat_of("Unknown System"), config).empty());
}

TEST_F(ImportDataFilesTest, OutOfDateCloneListAsksBeforeAnythingElseLoads) {
  write_file(dir / "clonelists" / "Sky System (Redump).json",
             R"({"description": {"minimumVersion": "2.4.10"}, "variants": []})");
  testing::internal::CaptureStderr();
  // The version is above the program's own, and the input of the fixture is at its end. The
  // question is thus answered with "n", which ends the run. No UserInput is passed, so the
  // exception is ExitStatus.
  EXPECT_THROW(import_clone_list_mia_ra(dat_of("Sky System (Redump)"), nullptr, config), ExitStatus);
  const std::string err = flat(testing::internal::GetCapturedStderr());
  EXPECT_NE(err.find("Sky System (Redump).json" + Font::be + " requires Pellix 2.4.10 or higher."), std::string::npos);
}

TEST_F(ImportDataFilesTest, MetadataMapHoldsTheEntries) {
  const MetadataMap metadata = import_metadata(dat_of("Sky System (MAME Redump)"), config);
  // Four entries are in the file and three in the map: the one that isn't an object is left out
  // without spoiling the rest.
  ASSERT_EQ(metadata.size(), 3u);
  const MetadataEntry& cloud = metadata.at("Cloud Chaser (Japan)");
  EXPECT_EQ(cloud.languages, std::vector<std::string>{"Ja"});
  // A flag of its own records whether the name was given.
  EXPECT_TRUE(cloud.has_local_name);
  EXPECT_EQ(cloud.local_name, "Kumo Chaser");
  EXPECT_EQ(metadata.at("Sky Runner (USA)").languages, std::vector<std::string>{"nolang"});
  EXPECT_FALSE(metadata.at("Sky Runner (USA)").has_local_name);
  // An empty list of languages is no reason to drop the entry.
  EXPECT_TRUE(metadata.at("Sky Runner (Europe)").languages.empty());
}

// A file the user named is never written over, whatever its spelling, even when it is the file
// that the program keeps for the system: the published copy can't be put in place then, and the
// run goes on without it. Sameness is the file's, not its path's text: a link, "." and ".."
// name the same file. Another option naming the place counts too, and so does a system's own path.
TEST_F(ImportDataFilesTest, AFileTheUserNamedIsLeftAsItIsAtTheProgramsOwnPath) {
  HttpTestServer server;
  const std::string published = R"({"variants": [{"group": "Published"}]})";
  server.add_file("/clonelists/Sky System (Redump).json", published);
  server.add_file("/clonelists/hash.json", Json{{"Sky System (Redump).json", sha256_text(published)}}.dump());
  config.clone_list_metadata_download_location = server.base_url();
  const fs::path own = dir / "clonelists" / "Sky System (Redump).json";
  fs::create_symlink(own, dir / "link.json");
  struct Case {
    std::string label;
    // A pointer to a member, so that one loop can set a different option in each case.
    std::string UserInput::*option;  // null: the system's own path under its paths override
    fs::path named;
  };
  // The path with ".." runs through the metadata folder, which the fixture has created, so it can
  // be resolved on disk. In the case of another option, the clone list is found by the default
  // rule and is protected only because the metadata option names the same file.
  const Case cases[] = {
      {"absolute", &UserInput::clone_list, own},
      {"with . and ..", &UserInput::clone_list, dir / "metadata" / ".." / "clonelists" / "." / own.filename()},
      {"through a link", &UserInput::clone_list, dir / "link.json"},
      {"named by another option", &UserInput::metadata, own},
      {"a system's own path", nullptr, own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(own, "{mine, broken");
    // A copy for each case, so that neither the option set nor the record of questions already
    // asked carries over to the next one.
    Config run = config;
    if (c.option != nullptr) {
      run.user_input.*c.option = c.named.string();
    } else {
      run.system_user_path_settings = {SettingsEntry::map(OVERRIDE_KEY, "true")};
      run.system_clone_list = c.named.string();
    }
    // The second answer would serve a second question, which the count below would then show.
    StdinFeed answers("y\ny\n");
    testing::internal::CaptureStderr();
    const CloneList list = import_clone_list_mia_ra(dat_of("Sky System (Redump)"), nullptr, run);
    const std::string err = flat(testing::internal::GetCapturedStderr());

    EXPECT_EQ(read_file(own), "{mine, broken");
    EXPECT_TRUE(list.variants.empty());
    EXPECT_EQ(count_of(err, "(y/n)"), 1u) << err;
    EXPECT_NE(err.find(own.string() + Font::be +
                       " is a file you named, which Pellix never writes over: the "
                       "published clone list can't be put in its place, so this run "
                       "goes on without the clone list"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("done."), std::string::npos) << err;
  }
  // Counted over the five cases: the refusal comes before the download, so the server isn't asked
  // for the file at all.
  EXPECT_EQ(server.request_count("/clonelists/Sky System (Redump).json"), 0);
  // Writing through the link, or replacing it with a regular file, would both count as touching
  // what the user named.
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
}

// The command line, from each spelling a user may give to the option of each kind: the damaged
// file named is the program's own, and answering "y" leaves it as it was and the run goes on.
TEST(DataFilesEndToEnd, AFileNamedByAnOptionIsNeverWrittenOver) {
  HttpTestServer server;
  TempDir dir;
  const fs::path program = make_program_folder(dir / "program");
  // The program reads its download location from this file, so changing it there sends the child
  // process to the test server.
  Json program_data = Json::parse(read_file(dir / "program/config/internal-config.json"));
  program_data["cloneListMetadataUrl"] = server.base_url();
  write_file(dir / "program/config/internal-config.json", program_data.dump(2));
  fs::create_directories(dir / "work");
  const std::string dat = (fixtures_dir() / "end_to_end" / "pocket_logiqx.dat").string();
  // Runs the program as a child process in the work folder, which the relative spellings below
  // start from. The time limit is scaled for slow builds, so that only a run that is truly stuck
  // is stopped.
  const auto run = [&](std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), program.string());
    ChildLimits limits;
    limits.hang_seconds = 120 * SLOWDOWN;
    return run_command(args, dir / "work", input, limits);
  };
  ASSERT_EQ(run({dat, "--output", "out"}, "").status, 0);  // the first run makes the settings
  for (const char* folder : {"clonelists", "metadata"}) fs::create_directories(dir / "program" / folder);

  struct Case {
    std::string option;
    std::string folder;
    std::string flag;  // the option that makes the run read the kind
  };
  // Clone lists and metadata are read without a further option. The other two kinds are read only
  // when labelling is asked for, and without that flag the damaged file would go unnoticed.
  const Case kinds[] = {{"--clonelist", "clonelists", ""},
                        {"--metadata", "metadata", ""},
                        {"--mia", "mias", "--labelmia"},
                        {"--ra", "retroachievements", "--labelretro"}};
  const std::string name = "Test - Pocket End.json";
  for (const Case& kind : kinds) {
    // The body has a valid shape for its kind and a correct digest, so the download would succeed
    // if it were tried. Whatever keeps the file unchanged is then the rule about named files.
    const std::string body = kind.folder == "clonelists" ? R"({"variants": []})" : "{}";
    server.add_file("/" + kind.folder + "/" + name, body);
    server.add_file("/" + kind.folder + "/hash.json", Json{{name, sha256_text(body)}}.dump());
    const fs::path own = dir / "program" / kind.folder / name;
    // The link has to point to the file of the current kind. Removing it does nothing on the first
    // pass, when there is none yet.
    fs::remove(dir / "work" / "link.json");
    fs::create_symlink(own, dir / "work" / "link.json");
    // Four ways to reach one file: a relative path, one with detours, the absolute path and a link
    // in the work folder.
    for (const std::string& spelling :
         {"../program/" + kind.folder + "/" + name, "../program/config/../" + kind.folder + "/./" + name, own.string(),
          std::string("link.json")}) {
      SCOPED_TRACE(kind.option + " " + spelling);
      // Written anew for each spelling, so that every run starts from a damaged file.
      write_file(own, "{mine, broken");
      std::vector<std::string> args = {dat, "--output", "out", kind.option, spelling};
      if (!kind.flag.empty()) args.push_back(kind.flag);

      const CommandResult result = run(args, "y\ny\ny\n");

      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(read_file(own), "{mine, broken");
      const std::string err = unwrapped(result.err);
      EXPECT_NE(err.find("is a file you named, which Pellix never writes over"), std::string::npos) << err;
      EXPECT_EQ(count_of(err, "(y/n)"), 1u) << err;
    }
    // Four runs that each answered "y" made no request for the file.
    EXPECT_EQ(server.request_count("/" + kind.folder + "/" + name), 0);
    // A damaged file left behind would be read in the runs of the next kind and raise a question
    // of its own.
    fs::remove(own);
  }
}

// The command line with a download location that answers 500 to everything and "y" to every
// question: the damaged clone list is asked about once in the run (a folder run of two DATs of
// its system included), and the run ends.
TEST(DataFilesEndToEnd, AFailedRedownloadIsNotOfferedAgain) {
  HttpTestServer server;
  // The digest list and the data file both fail, so the download can't succeed whichever is
  // fetched first.
  server.add_handler("/clonelists/hash.json", [](const HttpRequest&) { return HttpReply::error(500); });
  server.add_handler("/clonelists/Test - Pocket End.json", [](const HttpRequest&) { return HttpReply::error(500); });
  TempDir dir;
  const fs::path program = make_program_folder(dir / "program");
  Json program_data = Json::parse(read_file(dir / "program/config/internal-config.json"));
  program_data["cloneListMetadataUrl"] = server.base_url();
  write_file(dir / "program/config/internal-config.json", program_data.dump(2));
  fs::create_directories(dir / "work" / "dats");
  const fs::path dat = fixtures_dir() / "end_to_end" / "pocket_logiqx.dat";
  // Two copies of one DAT have the same search name, so both ask for the same clone list in a
  // single run.
  fs::copy_file(dat, dir / "work" / "dats" / "one.dat");
  fs::copy_file(dat, dir / "work" / "dats" / "two.dat");
  ChildLimits limits;
  limits.hang_seconds = 120 * SLOWDOWN;
  const auto run = [&](const std::string& input) {
    return run_command({program.string(), "dats", "--output", "out"}, dir / "work", input, limits);
  };
  ASSERT_EQ(run("").status, 0);  // the first run makes the settings
  for (const char* folder : {"clonelists", "metadata"}) fs::create_directories(dir / "program" / folder);
  // Written after the first run, so that making the settings doesn't meet the damaged file.
  write_file(dir / "program/clonelists/Test - Pocket End.json", "{broken");
  std::string yes;
  // Far more answers than questions. If the question came back after each failure, the answers
  // would keep it going and the count would rise well above 1, or the time limit would be reached.
  for (int n = 0; n < 2000; ++n) yes += "y\n";

  const CommandResult result = run(yes);

  EXPECT_FALSE(result.hung);
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string err = unwrapped(result.err);
  // The message is cut at 4000 characters because a repeated question could make the output very
  // long.
  EXPECT_EQ(count_of(err, "(y/n)"), 1u) << err.substr(0, 4000);
  // An upper limit and not an exact count: what matters is that a failed request isn't repeated
  // for the second DAT.
  EXPECT_LE(server.request_count("/clonelists/hash.json"), 1);
  EXPECT_NE(err.find("couldn't be downloaded, so this run goes on without the clone list"), std::string::npos) << err;
  // This comes from the second DAT, which finds the outcome of the first one on record and goes on
  // without asking.
  EXPECT_NE(err.find("contains invalid JSON, and this run has asked about it already"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir / "program/clonelists/Test - Pocket End.json"), "{broken");
}
