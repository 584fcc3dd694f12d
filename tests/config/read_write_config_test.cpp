// Settings files: the written layout (golden files), reading through the two schemas, the
// upgrade of older layouts, quoting of awkward values and atomic writes.

#include "modules/config/read_write_config.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

// Takes a bare file name such as "system-filled.yaml". The golden files of both schemas sit
// together in the config folder under the shared fixtures.
fs::path fixture(const std::string& name) { return fixtures_dir() / "config" / name; }

// Expects two texts to be the same bytes, showing a unified diff when they are not.
#define EXPECT_SAME_TEXT(expected, actual)                                                             \
  do {                                                                                                 \
    const std::string expected_text = (expected), actual_text = (actual);                              \
    EXPECT_TRUE(expected_text == actual_text) << unified_diff(expected_text, actual_text, "expected"); \
  } while (false)

// The program data that reading and upgrading take from Config.
Config program_data() {
  // The expected values in the upgrade tests are worked out from these lists, so adding a
  // language, region or video standard here also changes the commented entries those tests have to
  // name.
  Config config;
  config.languages = {{"English", "En"}, {"French", "Fr"}, {"Japanese", "Ja"}, {"Chinese", "Zh(?:-Hans|-Hant)?"}};
  // "United Kingdom" is listed next to "UK", but the upgrade tests expect just "UK" to be appended
  // to a file that lacks both. The pair therefore checks that the long spelling does not end up in
  // a settings file.
  config.region_order_default = {"USA", "UK", "United Kingdom", "Europe", "Japan", "China", "Nowhere"};
  // An upgrade writes this list over whatever video order the old file held, so it also appears
  // word for word in the expected contents below.
  config.video_order_default = {"MPAL", "NTSC", "PAL", "PAL 60Hz", "SECAM"};
  return config;
}

// Fills both the system and the global fields, although a system file shows just the system ones:
// "global only" is absent when the exclude section is read back. Overrides, filters with special
// characters and the trace value are escaped by the caller, because they go between double quotes.
// Paths are passed raw and the writer decides whether to quote them. The override states mix
// "TRUE", "False" and "true" on purpose, as the written markers must come out in lower case.
ConfigFileContents filled_system_file(const fs::path& path) {
  return ConfigFileContents{
      .config_path = path,
      .languages = {"English", "Comment|French", "Japanese"},
      .regions = {"USA", "Comment|Europe", "Japan"},
      .localizations = {"Comment|English", "Japanese"},
      .video_standards = {"NTSC", "PAL", "MPAL"},
      .global_overrides = UserOverrides({"global only"}, {"global include"}),
      .system_overrides = UserOverrides({"(Beta)", escape_double_quoted("/\\(Proto\\)")},
                                        {escape_double_quoted("|Title \"Quoted\" (USA)")}),
      .global_filters = {"global filter"},
      .system_filters = {"Zelda", "<Metroid>"},
      .list_prefix = "https://example.com/roms/",
      .list_suffix = ".zip",
      .gui_settings = {"d", "exclude: dD", "compilations: i",
                       "trace: \"" + escape_double_quoted("Mario.*\\(USA\\)") + "\"", "report", "legacy"},
      .overwrite = true,
      .system_config = true,
      .system_paths = {{"clone list", "clonelists/Test System (Redump).json"},
                       {"metadata file", "/data/metadata/Test System (Redump).json"},
                       {"mia file", ""},
                       {"retroachievements file", "retroachievements/test.json"},
                       {"output", "/home/user/roms/output"}},
      .override_status = {{"paths", "TRUE"},
                          {"languages", "true"},
                          {"regions", "False"},
                          {"localizations", "true"},
                          {"video", "false"},
                          {"post_filters", "true"},
                          {"exclusions", "true"},
                          {"options", "false"}},
  };
}

// The "Comment|" entries come last and in alphabetical order, which is exactly what with_commented
// produces. The round trip compares bytes, so moving "Comment|Europe" ahead of "Comment|China"
// would break it. The window size is a single setting holding a line break and a second list dash,
// which keeps width ahead of height in the file.
ConfigFileContents filled_user_file(const fs::path& path) {
  return ConfigFileContents{
      .config_path = path,
      .languages = {"Japanese", "English", "Comment|Chinese", "Comment|French"},
      .regions = {"Japan", "USA", "UK", "Comment|China", "Comment|Europe", "Comment|Nowhere"},
      .localizations = {"Japanese", "Comment|Chinese", "Comment|English", "Comment|French"},
      .video_standards = {"PAL", "NTSC", "MPAL", "PAL 60Hz", "SECAM"},
      .global_overrides = UserOverrides({"[b]", escape_double_quoted("Title \"With Quotes\"")}),
      .system_overrides = UserOverrides({"system only"}),
      .global_filters = {escape_double_quoted("/\\(USA\\)")},
      .list_prefix = escape_double_quoted("C:\\roms\\"),
      .gui_settings = {"report", "gui width: 1280\n- gui height: 720", "output: /home/user/Pellix output",
                       "clone list metadata url: https://example.com/data"},
      .overwrite = true,
  };
}

// What the window application would write back after reading a file: the read entries, then
// the known names that were not read, sorted and commented out.
std::vector<std::string> with_commented(std::vector<std::string> entries, std::vector<std::string> known) {
  // Sorts the by-value copy, so the caller's list keeps its own order.
  std::sort(known.begin(), known.end());
  for (const std::string& name : known) {
    // With English and Japanese read and English, French, Japanese and Chinese known, the result
    // is English, Japanese, "Comment|Chinese", "Comment|French". The read entries keep their order
    // because that order is the user's preference.
    if (std::find(entries.begin(), entries.end(), name) == entries.end()) entries.push_back("Comment|" + name);
  }
  return entries;
}

// Reading gives back plain text, while the writer expects text ready to stand between double
// quotes. Values going from a document back to the writer have to pass through here, or a quote or
// backslash in them would change the file.
std::vector<std::string> escaped_all(const std::vector<std::string>& texts) {
  std::vector<std::string> result;
  for (const std::string& text : texts) result.push_back(escape_double_quoted(text));
  return result;
}

// Joins without a separator. A prefix or suffix section holds at most one text in these tests, so
// the result is that text, or an empty string when the section is empty.
std::string join(const std::vector<std::string>& texts) {
  std::string result;
  for (const std::string& text : texts) result += text;
  return result;
}

// Turns a parsed entry back into the line the writer takes: "report" stays as it is and the pair
// gui width and 1280 becomes "gui width: 1280". The trace value is the exception, since the writer
// is handed it already quoted; the parser removed the quotes and escapes, so they are put back
// here.
std::string entry_as_setting(const SettingsEntry& entry) {
  if (!entry.is_map) return entry.value;
  if (entry.key == "trace") return "trace: \"" + escape_double_quoted(entry.value) + "\"";
  return entry.key + ": " + entry.value;
}

// Rebuilds the writer's input from a user file as read back.
ConfigFileContents user_contents_from(const SettingsDocument& document, const fs::path& path) {
  // Must name the same languages as program_data, because the ones missing from the document are
  // added as commented entries.
  const std::vector<std::string> languages = {"English", "French", "Japanese", "Chinese"};
  // Matches the default regions of program_data without "United Kingdom", which the files do not
  // carry.
  const std::vector<std::string> regions = {"USA", "UK", "Europe", "Japan", "China", "Nowhere"};
  // Overwrite has to be on for two reasons: the file already exists and would otherwise be kept,
  // and without it the "Comment|" prefix would be written out literally.
  ConfigFileContents contents{.config_path = path, .overwrite = true};
  contents.languages = with_commented(document.texts("language order"), languages);
  contents.regions = with_commented(document.texts("region order"), regions);
  contents.localizations = with_commented(document.texts("localization order"), languages);
  // No commented names are added here, unlike the three lists above, because the user file under
  // test lists its video standards in full.
  contents.video_standards = document.texts("video order");
  // The system overrides stay empty. The user file was written with "system only" among them, and
  // the byte comparison shows that the writer leaves that entry out of a user file.
  contents.global_overrides =
      UserOverrides(escaped_all(document.texts("exclude")), escaped_all(document.texts("include")));
  contents.global_filters = escaped_all(document.texts("filters"));
  contents.list_prefix = escape_double_quoted(join(document.texts("list prefix")));
  contents.list_suffix = escape_double_quoted(join(document.texts("list suffix")));
  // The window size and the splitter sizes are written as one entry each, as the window
  // application writes them.
  std::map<std::string, std::string> paired;
  // Window entries are held back in a map and the rest go straight into the settings. Those are
  // kept in sorted order, so gui height inserted by itself would land before gui width and the
  // rebuilt file would differ from the first.
  for (const SettingsEntry& entry : document.entries("gui settings")) {
    if (entry.is_map && (entry.key.starts_with("gui width") || entry.key.starts_with("gui height") ||
                         entry.key.starts_with("gui split"))) {
      paired[entry.key] = entry_as_setting(entry);
    } else {
      contents.gui_settings.insert(entry_as_setting(entry));
    }
  }
  // With 1280 and 720 read, this inserts "gui width: 1280\n- gui height: 720" as one setting. The
  // two halves are expected together: looking up a missing partner gives an empty text.
  if (paired.count("gui width")) contents.gui_settings.insert(paired["gui width"] + "\n- " + paired["gui height"]);
  // Same pairing for the splitter, with the left size first. A file without splitter entries, such
  // as the one from filled_user_file, skips this step.
  if (paired.count("gui split left")) {
    contents.gui_settings.insert(paired["gui split left"] + "\n- " + paired["gui split right"]);
  }
  return contents;
}

// Reads a file with the program's console messages captured.
struct ReadResult {
  SettingsDocument document;
  // Holds what was printed to standard error during the read, including messages printed before an
  // error was thrown.
  std::string console;
  bool failed = false;
  // Has a meaning only when failed is true; after a successful read it still holds this default.
  SettingsFileError::Kind kind = SettingsFileError::Kind::system;
};

// Turns a SettingsFileError into plain fields, so that a test can check the kind of error and the
// printed message together. Other exceptions pass through and fail the test that called it.
ReadResult read_captured(SettingsSchema schema, const fs::path& path, const Config& config) {
  ReadResult result;
  // Google Test allows one capture of standard error at a time, so the capture opened here must be
  // closed by the matching Get call before a caller starts another.
  testing::internal::CaptureStderr();
  try {
    result.document = read_config(schema, path, config);
  } catch (const SettingsFileError& error) {
    result.failed = true;
    result.kind = error.kind;
  }
  // Placed after the catch block so that it runs for a good read and for a refused one alike; the
  // capture would otherwise stay open for the next case.
  result.console = testing::internal::GetCapturedStderr();
  return result;
}

}  // namespace

// The file name is part of what is compared, because the header of a system file names the system
// after the file. Renaming the path here would make the text differ from the golden file.
TEST(ReadWriteConfig, FilledSystemFileMatchesGoldenFile) {
  TempDir dir;
  const fs::path path = dir / "Test System (Redump).yaml";
  generate_config(filled_system_file(path));
  expect_same_as_golden(read_file(path), fixture("system-filled.yaml"));
}

// Covers the parts a system file lacks: the global overrides, the global filters and the window
// settings with their paired width and height.
TEST(ReadWriteConfig, FilledUserFileMatchesGoldenFile) {
  TempDir dir;
  const fs::path path = dir / "user-config.yaml";
  generate_config(filled_user_file(path));
  expect_same_as_golden(read_file(path), fixture("user-filled.yaml"));
}

TEST(ReadWriteConfig, NewFileCommentsOutLanguagesAndKeepsRegionsPlain) {
  // Without overwrite the "Comment|" prefix is not looked at: every language and localization
  // is commented out, every region written plain.
  TempDir dir;
  // render_config returns the text without touching the disk, so the path serves just to name the
  // file. Overwrite is left at its default, which is what puts the writer into its new-file mode.
  const std::string text = render_config(ConfigFileContents{
      .config_path = dir / "new.yaml",
      .languages = {"English", "Comment|French"},
      .regions = {"USA", "Comment|Japan"},
      .localizations = {"Japanese"},
      .video_standards = {"NTSC"},
  });
  // The prefix survives inside the comment, as "# - Comment|French", which shows that it was not
  // interpreted. The blank line at the end of each expected piece proves that no further entry
  // follows in the section.
  EXPECT_NE(text.find("language order:\n# - English\n# - Comment|French\n\n"), std::string::npos);
  EXPECT_NE(text.find("region order:\n- USA\n- Comment|Japan\n\n"), std::string::npos);
  EXPECT_NE(text.find("localization order:\n# - Japanese\n\n"), std::string::npos);
  EXPECT_NE(text.find("video order:\n- NTSC\n\n"), std::string::npos);
}

// The two files are checked in different ways. The user file is rebuilt from what was read and
// must give the same bytes. The system file has its sections compared entry by entry and is then
// rewritten through patch_config.
TEST(ReadWriteConfig, RoundTripChangesNothing) {
  struct Case {
    std::string name;
    SettingsSchema schema;
    ConfigFileContents contents;
  };
  TempDir dir;
  const std::vector<Case> cases = {
      {"user file", SettingsSchema::user, filled_user_file(dir / "user.yaml")},
      {"system file", SettingsSchema::system, filled_system_file(dir / "Test System (Redump).yaml")},
  };
  const Config config = program_data();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    generate_config(c.contents);
    const std::string first = read_file(c.contents.config_path);
    const SettingsDocument document = read_config(c.schema, c.contents.config_path, config);
    if (c.schema == SettingsSchema::user) {
      // Writes over the file that was just read, so the comparison below sets the second write
      // against the text saved in first.
      generate_config(user_contents_from(document, c.contents.config_path));
      EXPECT_SAME_TEXT(first, read_file(c.contents.config_path));
    } else {
      // Every section as written reads back as the entries the window application stores.
      EXPECT_EQ(document.entries("paths"),
                (SettingsEntries{SettingsEntry::map("override", "true"),
                                 SettingsEntry::map("clone list", "clonelists/Test System (Redump).json"),
                                 SettingsEntry::map("metadata file", "/data/metadata/Test System (Redump).json"),
                                 SettingsEntry::map("mia file", ""),
                                 SettingsEntry::map("retroachievements file", "retroachievements/test.json"),
                                 SettingsEntry::map("output", "/home/user/roms/output")}));
      // "Comment|French" does not appear because it was written as a YAML comment, which the
      // parser skips. The override marker is an ordinary map entry and comes first in the section.
      EXPECT_EQ(document.entries("language order"),
                (SettingsEntries{SettingsEntry::map("override", "true"), SettingsEntry::text("English"),
                                 SettingsEntry::text("Japanese")}));
      EXPECT_EQ(document.texts("exclude"), (std::vector<std::string>{"(Beta)", "/\\(Proto\\)"}));
      EXPECT_EQ(document.texts("include"), (std::vector<std::string>{"|Title \"Quoted\" (USA)"}));
      EXPECT_EQ(document.texts("list prefix"), (std::vector<std::string>{"https://example.com/roms/"}));
      // Two separate markers open this section, one for exclusions and one for options. The
      // settings follow in sorted order, not in the order they were given, so "compilations: i"
      // comes before "d". The trace value has lost its quotes and escapes.
      EXPECT_EQ(
          document.entries("exclusions and options"),
          (SettingsEntries{SettingsEntry::map("override exclusions", "true"),
                           SettingsEntry::map("override options", "false"), SettingsEntry::map("compilations", "i"),
                           SettingsEntry::text("d"), SettingsEntry::map("exclude", "dD"), SettingsEntry::text("legacy"),
                           SettingsEntry::text("report"), SettingsEntry::map("trace", "Mario.*\\(USA\\)")}));
      // Rewriting an up-to-date file through the upgrade keeps every byte but the video order,
      // which the upgrade always resets; give it the default order to compare.
      ConfigFileContents again = c.contents;
      again.video_standards = config.video_order_default;
      // The upgrade works from the parsed file, which holds no global overrides or filters, so the
      // expected contents have none either.
      again.global_overrides = {};
      again.global_filters = {};
      // The regions and languages the upgrade appends are the ones the file lacks.
      again.languages = {"English", "Japanese", "Comment|Chinese", "Comment|French"};
      // USA and Japan come from the file and the remaining defaults follow alphabetically as
      // comments. Europe was already commented out, which to the parser is the same as being
      // absent, so it is appended again.
      again.regions = {"USA", "Japan", "Comment|China", "Comment|Europe", "Comment|Nowhere", "Comment|UK"};
      again.localizations = {"Japanese", "Comment|Chinese", "Comment|English", "Comment|French"};
      // Called directly because read_config would not upgrade here: the file already carries the
      // current version.
      patch_config(SettingsSchema::system, document, c.contents.config_path, config);
      EXPECT_SAME_TEXT(render_config(again), read_file(c.contents.config_path));
    }
  }
}

// Puts one value through several places of a system file: a path, a language, a commented region,
// a video standard and an option. The test checks both that quotes appear exactly when needed and
// that the value survives the trip.
TEST(ReadWriteConfig, AwkwardValuesAreQuotedAndReadBackUnchanged) {
  struct Case {
    std::string value;
    bool quoted;  // whether the writer must quote it
  };
  // A colon matters only before a space or at the end, so "D:\dats" stays plain while "C:" and
  // "/tmp/a: b" need quotes. A hash counts at the start or after a space, and a dash when a space
  // or nothing follows it. "null" and "~" must be quoted because they would read back as empty.
  // "true" and "123" may stay plain because the reader takes scalars as text.
  const std::vector<Case> cases = {
      {"/home/user/roms", false},
      {"C:\\Games\\Output", false},
      {"D:\\dats", false},
      {"/tmp/Pellix output (2024)", false},
      {"/tmp/a: b", true},
      {"/tmp/a #b", true},
      {"C:", true},
      {"&anchor", true},
      {"*alias", true},
      {"!tag", true},
      {"- dash", true},
      {"-", true},
      {"-dash", false},
      {"#hash", true},
      {"'single'", true},
      {"\"double", true},
      {"[bracket", true},
      {"{brace", true},
      {"%percent", true},
      {"@at", true},
      {"`tick", true},
      {"|bar", true},
      {">gt", true},
      {" leading space", true},
      {"trailing space ", true},
      {"tab\there", true},
      {"line\nbreak", true},
      {"bell\x07", true},
      {"null", true},
      {"~", true},
      {"true", false},
      {"123", false},
      {"Ünïcödé ふぉるだ", false},
  };
  TempDir dir;
  const Config config = program_data();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const fs::path path = dir / "system.yaml";
    ConfigFileContents contents{.config_path = path,
                                .languages = {c.value},
                                .regions = {"Comment|" + c.value},
                                .video_standards = {c.value},
                                .gui_settings = {"output: " + c.value},
                                .overwrite = true,
                                .system_config = true,
                                .system_paths = {{"clone list", c.value}}};
    generate_config(contents);
    const std::string written = read_file(path);
    const std::string plain_line = "\n- clone list: " + c.value + "\n";
    // The search covers the whole line including its line break, so a quoted value cannot match by
    // accident. For "/tmp/a: b" the plain line must be absent; for "-dash" it must be present.
    EXPECT_EQ(written.find(plain_line) == std::string::npos, c.quoted) << written;
    const SettingsDocument document = read_config(SettingsSchema::system, path, config);
    const SettingsEntries paths = document.entries("paths");
    // Index 1 is read next, so a shorter list has to stop the test. The writer also puts out path
    // entries that were not given, which is why the size is not fixed at two.
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[1], SettingsEntry::map("clone list", c.value));
    // No override states were passed in, and the marker still appears, with the value "false".
    EXPECT_EQ(document.entries("language order"),
              (SettingsEntries{SettingsEntry::map("override", "false"), SettingsEntry::text(c.value)}));
    EXPECT_EQ(document.entries("video order"),
              (SettingsEntries{SettingsEntry::map("override", "false"), SettingsEntry::text(c.value)}));
    const SettingsEntries options = document.entries("exclusions and options");
    // Two markers and the single output setting make three entries. A value that broke out of its
    // line would change this count or fail the parse.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[2], SettingsEntry::map("output", c.value));
    // The commented region stays one comment line, whatever it holds.
    EXPECT_EQ(document.entries("region order"), (SettingsEntries{SettingsEntry::map("override", "false")}));
  }
}

TEST(ReadWriteConfig, QuotedTextsWithQuotesBackslashesAndLineBreaksReadBackUnchanged) {
  // Each value strains the escaping in its own way. Without it, the final backslash of the last
  // value would escape the closing quote and run on into the next line, and the third value, a
  // backslash followed by a quote, would end its text early.
  const std::vector<std::string> values = {"Title \"Quoted\"", "back\\slash", "\\\"",
                                           "two\nlines",       "tab\tinside", "ends with backslash\\"};
  TempDir dir;
  const fs::path path = dir / "user.yaml";
  generate_config(ConfigFileContents{.config_path = path,
                                     .global_overrides = UserOverrides(escaped_all(values), escaped_all(values)),
                                     .global_filters = escaped_all(values),
                                     .list_prefix = escape_double_quoted(values[0]),
                                     .list_suffix = escape_double_quoted(values[1]),
                                     .gui_settings = {"trace: \"" + escape_double_quoted("a\"b\\c") + "\""},
                                     .overwrite = true});
  // Looks at the raw bytes, since reading back alone would also pass if the writer picked another
  // valid quoting style.
  EXPECT_NE(read_file(path).find("- \"Title \\\"Quoted\\\"\""), std::string::npos);
  const SettingsDocument document = read_config(SettingsSchema::user, path, program_data());
  // Comparing whole vectors checks the order as well: overrides come back in the order they were
  // given, while gui settings are sorted.
  EXPECT_EQ(document.texts("exclude"), values);
  EXPECT_EQ(document.texts("include"), values);
  EXPECT_EQ(document.texts("filters"), values);
  EXPECT_EQ(document.texts("list prefix"), std::vector<std::string>{values[0]});
  EXPECT_EQ(document.texts("list suffix"), std::vector<std::string>{values[1]});
  EXPECT_EQ(document.entries("gui settings"), SettingsEntries{SettingsEntry::map("trace", "a\"b\\c")});
}

// Sets up a first run in the window application, which creates the file without ending the
// program. English and French are given, yet language order is expected to be empty, because a new
// file comments its languages out.
TEST(ReadWriteConfig, FreshFileReadsBackEmptySections) {
  TempDir dir;
  const fs::path path = dir / "user-config.yaml";
  generate_config(ConfigFileContents{.config_path = path,
                                     .languages = {"English", "French"},
                                     .regions = {"USA", "Japan"},
                                     .video_standards = {"NTSC", "PAL"},
                                     .first_run_gui = true});
  const SettingsDocument document = read_config(SettingsSchema::user, path, program_data());
  for (const char* key : {"language order", "localization order", "list prefix", "list suffix", "exclude", "include",
                          "filters", "gui settings"}) {
    SCOPED_TRACE(key);
    const SettingsValue* value = document.find(key);
    // Has to stop the test when the key is missing, since the pointer is followed on the next
    // lines. A section with nothing below it must still exist as a key, because the schema
    // requires it.
    ASSERT_NE(value, nullptr);
    // An empty section is not stored as an empty list: it is a value that is not a list and has an
    // empty text. Code that tests for a list alone must allow for this.
    EXPECT_FALSE(value->is_list);
    EXPECT_EQ(value->text, "");
  }
  EXPECT_EQ(document.texts("region order"), (std::vector<std::string>{"USA", "Japan"}));
  EXPECT_EQ(document.texts("video order"), (std::vector<std::string>{"NTSC", "PAL"}));
  const SettingsValue* version = document.find("config version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text, "2.4.0");
}

// Covers three outcomes of generate_config without overwrite. A missing file on the command line
// is created, announced and followed by an ExitStatus with status 0. An existing file is kept in
// silence. A missing file in the window application is created in silence and the call returns.
TEST(ReadWriteConfig, FirstCommandLineRunPrintsNoticeAndEndsWithStatusZero) {
  TempDir dir;
  const fs::path path = dir / "config" / "user-config.yaml";
  fs::create_directories(path.parent_path());
  const ConfigFileContents contents{.config_path = path,
                                    .languages = {"English"},
                                    .regions = {"USA"},
                                    .video_standards = {"NTSC"},
                                    .system_config_path = dir / "config" / "systems"};
  testing::internal::CaptureStderr();
  // Starts at -1 so that a call which returns normally, without throwing ExitStatus, fails the
  // check for 0.
  int status = -1;
  try {
    generate_config(contents);
  } catch (const ExitStatus& exit) {
    status = exit.status;
  }
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::is_directory(dir / "config" / "systems"));
  EXPECT_NE(console.find("It's likely this is the first time you've run Pellix."), std::string::npos);
  // The bold text begins directly with "config/", so the notice gives a shortened path and not the
  // full path of the temporary folder.
  EXPECT_NE(console.find("• " + Font::b + "config/user-config.yaml"), std::string::npos);
  EXPECT_NE(console.find("You can now run Pellix normally."), std::string::npos);

  // An existing file is neither rewritten nor announced; the folder is still made.
  write_file(path, "keep me");
  // Removing the folder first makes the later check meaningful: it can exist again only if the
  // second call made it. This form of remove needs an empty folder, and nothing has been put into
  // it.
  fs::remove(dir / "config" / "systems");
  testing::internal::CaptureStderr();
  // Stands outside a try block on purpose. With the file in place the call has to return, and an
  // ExitStatus thrown here would fail the test.
  generate_config(contents);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read_file(path), "keep me");
  EXPECT_TRUE(fs::is_directory(dir / "config" / "systems"));

  // The window application creates the file quietly.
  fs::remove(path);
  testing::internal::CaptureStderr();
  generate_config(ConfigFileContents{.config_path = path, .first_run_gui = true});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::exists(path));
}

TEST(ReadWriteConfig, FailedWriteKeepsTheOldFileAndReportsTheError) {
  TempDir dir;
  const fs::path path = dir / "user.yaml";
  // Gives the failing write something to lose; the test later checks that exactly this text is
  // still there.
  write_file(path, "old contents");

  // A file-size limit makes the write of the new contents fail, even for a privileged user.
  struct sigaction ignore {
  }, previous{};
  // Exceeding the file-size limit raises SIGXFSZ, whose default action ends the process. With the
  // signal ignored, the write call fails with an error instead, which the code under test can
  // report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Lowers the soft limit alone. The hard limit stays as it was, so the process may raise the soft
  // one again without special rights. The captured standard error goes to a file too, and is
  // therefore bound by the same limit.
  small.rlim_cur = 1024;  // below the size of the file, above that of the captured message
  setrlimit(RLIMIT_FSIZE, &small);
  testing::internal::CaptureStderr();
  bool failed = false;
  try {
    generate_config(filled_user_file(path));
  } catch (const SettingsFileError& error) {
    // A different kind of settings error leaves failed false, so the test accepts a system error
    // and nothing else.
    failed = error.kind == SettingsFileError::Kind::system;
  }
  const std::string console = testing::internal::GetCapturedStderr();
  // The limit and the signal handler belong to the whole process, so both are put back before the
  // first check. Later file writes, in this test and in others, would otherwise run under the
  // small limit.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_TRUE(failed);
  EXPECT_NE(console.find("• " + Font::b + "Error" + Font::be + ": "), std::string::npos) << console;
  EXPECT_EQ(read_file(path), "old contents");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A folder that does not exist.
  testing::internal::CaptureStderr();
  // Here the write cannot even begin, because the parent folder is missing. It must be reported as
  // a settings error and not create the folder by itself.
  EXPECT_THROW(generate_config(filled_user_file(dir / "missing" / "user.yaml")), SettingsFileError);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error"), std::string::npos);
}

// Replacing a file by renaming a temporary one over it would turn the link into a regular file.
// The cases make sure that the write, the upgrade and the first run all reach the target behind
// the link.
TEST(ReadWriteConfig, ASettingsFileThatIsALinkIsRewrittenThroughIt) {
  struct Case {
    std::string name;
    std::string old_contents;  // empty: the link dangles and the first run creates its file
    bool upgrade;              // read an old file, which is rewritten in the current layout
  };
  const Case cases[] = {
      {"a settings file written by the window", "old contents", false},
      {"an old file upgraded when it is read", "region order:\n- USA\n", true},
      {"a dangling link on a first run", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, since the link and its target must start from a known state and
    // the folders are counted at the end.
    TempDir dir;
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "dotfiles");
    const fs::path link = dir / "config" / "user-config.yaml";
    const fs::path target = dir / "dotfiles" / "pellix.yaml";
    // Skipped for the dangling case, where the link then points to a name that does not exist yet.
    // The folder it would be in does exist, so the file can be created.
    if (!c.old_contents.empty()) write_file(target, c.old_contents);
    // The link text is relative and is resolved from the config folder that holds the link, not
    // from the working directory. Code that follows the link has to do the same.
    fs::create_symlink("../dotfiles/pellix.yaml", link);

    testing::internal::CaptureStderr();
    if (c.upgrade) {
      // Reading is enough to cause a write. The old text has no version key and just one section,
      // which an upgrade accepts; a file marked with the current version would be refused for the
      // missing keys.
      read_config(SettingsSchema::user, link, program_data());
    } else if (c.old_contents.empty()) {
      generate_config(ConfigFileContents{.config_path = link, .first_run_gui = true});
    } else {
      generate_config(filled_user_file(link));
    }
    // Ends the capture and drops the text. The capture only keeps messages out of the test output,
    // and the messages themselves are checked elsewhere.
    testing::internal::GetCapturedStderr();

    EXPECT_TRUE(fs::is_symlink(link));
    // Compares the stored link text, so a link that was deleted and made again with an absolute
    // path would be noticed.
    EXPECT_EQ(fs::read_symlink(link), fs::path("../dotfiles/pellix.yaml"));
    EXPECT_TRUE(read_file(target).starts_with("---\nconfig version: 2.4.0\n")) << read_file(target);
    // One entry in each folder means that no temporary file is left next to the target or next to
    // the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dotfiles"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "config"), fs::directory_iterator()), 1);
  }
}

TEST(ReadWriteConfig, VersionDecidesTheUpgrade) {
  struct Case {
    std::string version_line;  // empty: no version key at all
    bool upgraded;
  };
  // Versions are compared number by number, not as text: 2.10 is newer than 2.4.0 because 10 is
  // above 4, and 3 is newer without having further parts. When all given parts are equal the
  // shorter version counts as older, so "2.4" is upgraded. A missing version counts as old.
  const std::vector<Case> cases = {
      {"", true},
      {"config version: 2.3.9\n", true},
      {"config version: 2.4\n", true},
      {"config version: 1.99.99\n", true},
      {"config version: 2.4.0\n", false},
      {"config version: 2.4.9\n", false},
      {"config version: 2.10\n", false},
      {"config version: 3\n", false},
  };
  TempDir dir;
  const Config config = program_data();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version_line);
    const fs::path path = dir / "user.yaml";
    // All ten sections are present, so the files that are not upgraded also satisfy the schema and
    // the version line is the one thing that differs between cases.
    const std::string text = c.version_line +
                             "language order:\nregion order:\n- USA\nlocalization order:\nvideo order:\n- PAL\n"
                             "list prefix:\nlist suffix:\nexclude:\ninclude:\nfilters:\ngui settings:\n";
    write_file(path, text);
    ReadResult result = read_captured(SettingsSchema::user, path, config);
    ASSERT_FALSE(result.failed) << result.console;
    const std::string after = read_file(path);
    // Any change in the bytes counts as an upgrade, so this also proves that reading a current
    // file leaves it untouched, even though its layout is barer than what the writer produces.
    EXPECT_EQ(after != text, c.upgraded);
    if (c.upgraded) {
      EXPECT_TRUE(after.starts_with("---\nconfig version: 2.4.0\n# ====="));
    }
    // The user's first region has to lead whether or not the file was rewritten.
    EXPECT_EQ(result.document.texts("region order").front(), "USA");
  }
}

TEST(ReadWriteConfig, OldUserFileIsUpgradedToTheCurrentLayout) {
  TempDir dir;
  const fs::path path = dir / "user-config.yaml";
  // The old file mixes quoting styles: a double-quoted text, a single-quoted one whose backslash
  // is literal, and a plain filter. It also has a map among the languages, which the upgrade drops
  // instead of refusing the file.
  write_file(path,
             "language order:\n- Japanese\n- English\n- {stray: map}\n"
             "region order:\n- Japan\n- USA\n"
             "localization order:\n"
             "video order:\n- PAL\n- NTSC\n"
             "list prefix:\n- \"C:\\\\roms\\\\\"\n"
             "list suffix:\n"
             "exclude:\n- \"Title \\\"Q\\\"\"\n- 'back\\slash'\n"
             "include:\n"
             "filters:\n- /\\(USA\\)\n"
             "gui settings:\n- gui width: 1280\n- report\n- trace: \"Mario.*\\\\(USA\\\\)\"\n");
  const Config config = program_data();
  const SettingsDocument document = read_config(SettingsSchema::user, path, config);

  // Localizations were empty, so all four languages are listed as comments in alphabetical order.
  // The old video order, PAL before NTSC, gives way to the default. Overrides, filter and prefix
  // are spelled with escapes here because the writer takes them that way: the text back\slash is
  // passed with its backslash doubled.
  const ConfigFileContents expected{
      .config_path = path,
      .languages = {"Japanese", "English", "Comment|Chinese", "Comment|French"},
      .regions = {"Japan", "USA", "Comment|China", "Comment|Europe", "Comment|Nowhere", "Comment|UK"},
      .localizations = {"Comment|Chinese", "Comment|English", "Comment|French", "Comment|Japanese"},
      .video_standards = {"MPAL", "NTSC", "PAL", "PAL 60Hz", "SECAM"},
      .global_overrides = UserOverrides({"Title \\\"Q\\\"", "back\\\\slash"}),
      .global_filters = {"/\\\\(USA\\\\)"},
      .list_prefix = "C:\\\\roms\\\\",
      .gui_settings = {"gui width: 1280", "report", "trace: \"Mario.*\\\\(USA\\\\)\""},
      .overwrite = true,
  };
  EXPECT_SAME_TEXT(render_config(expected), read_file(path));
  // The returned document holds unescaped text again, so callers see the same values as in the old
  // file despite the change of quoting.
  EXPECT_EQ(document.texts("exclude"), (std::vector<std::string>{"Title \"Q\"", "back\\slash"}));
  EXPECT_EQ(document.entries("gui settings"),
            (SettingsEntries{SettingsEntry::map("gui width", "1280"), SettingsEntry::text("report"),
                             SettingsEntry::map("trace", "Mario.*\\(USA\\)")}));
}

TEST(ReadWriteConfig, OldSystemFileIsUpgradedWithItsMarkers) {
  TempDir dir;
  const fs::path path = dir / "Old System.yaml";
  // No "paths" override entry, a capitalised marker, a trace entry that must stay quoted, and
  // a section (localization order) missing altogether.
  write_file(path,
             "config version: 2.3.0\n"
             "paths:\n- clone list: clonelists/old.json\n- output: /out\n"
             "language order:\n- override: True\n- English\n"
             "region order:\n- override: false\n- USA\n- override: true\n"
             "video order:\n- NTSC\n"
             "list prefix:\nlist suffix:\n"
             "filters:\n- override: true\n- Zelda\n"
             "exclusions and options:\n- override exclusions: true\n- exclude: dD\n- trace: \"a \\\"b\\\"\"\n- d\n"
             "exclude:\n- (Beta)\ninclude:\n");
  const Config config = program_data();
  // The returned document describes the upgraded file, not the old text: its paths section begins
  // with an override marker that the old file did not have.
  const SettingsDocument document = read_config(SettingsSchema::system, path, config);

  // Markers move out of the sections into override_status. "True" becomes "true"; the two region
  // markers, false and then true, give "true"; a section without a marker gives "false". Options
  // is false although exclusions is true, as each has its own marker. The old file has no
  // localization order, so none is expected and the section is written without commented names.
  const ConfigFileContents expected{
      .config_path = path,
      .languages = {"English", "Comment|Chinese", "Comment|French", "Comment|Japanese"},
      .regions = {"USA", "Comment|China", "Comment|Europe", "Comment|Japan", "Comment|Nowhere", "Comment|UK"},
      .video_standards = {"MPAL", "NTSC", "PAL", "PAL 60Hz", "SECAM"},
      .system_overrides = UserOverrides({"(Beta)"}),
      .system_filters = {"Zelda"},
      .gui_settings = {"exclude: dD", "trace: \"a \\\"b\\\"\"", "d"},
      .overwrite = true,
      .system_config = true,
      .system_paths = {{"clone list", "clonelists/old.json"}, {"output", "/out"}},
      .override_status = {{"paths", "false"},
                          {"languages", "true"},
                          {"regions", "true"},
                          {"localizations", "false"},
                          {"video", "false"},
                          {"post_filters", "true"},
                          {"exclusions", "true"},
                          {"options", "false"}},
  };
  EXPECT_SAME_TEXT(render_config(expected), read_file(path));
  EXPECT_EQ(document.entries("paths").front(), SettingsEntry::map("override", "false"));
  const SettingsEntries options = document.entries("exclusions and options");
  // Searched for by value, not by position, as the upgraded section has markers and sorted
  // settings in front. The inner quotes must have survived one parse, one escape and a second
  // parse.
  EXPECT_NE(std::find(options.begin(), options.end(), SettingsEntry::map("trace", "a \"b\"")), options.end());
}

TEST(ReadWriteConfig, TheSchemaGivenDecidesTheKindOfFileUpgraded) {
  // A system file without a "paths" section is still upgraded as a system file.
  TempDir dir;
  const fs::path path = dir / "No Paths.yaml";
  write_file(path, "language order:\n- override: true\n- English\n");
  const SettingsDocument document = read_config(SettingsSchema::system, path, program_data());
  // The old file had no paths at all. The upgrade writes the section in full, with the override
  // marker and five path entries, which makes six.
  EXPECT_EQ(document.entries("paths").size(), 6u);
  EXPECT_EQ(document.entries("language order").front(), SettingsEntry::map("override", "true"));
  // The system's name is taken from the file name without its extension.
  EXPECT_NE(read_file(path).find("# This file contains the system settings for No Paths."), std::string::npos);
}

TEST(ReadWriteConfig, RefusedFilesAreReportedAndLeftAsTheyWere) {
  const std::string sections =
      "language order:\nregion order:\nlocalization order:\nvideo order:\nlist prefix:\nlist suffix:\n"
      "exclude:\ninclude:\nfilters:\ngui settings:\n";
  // Every section but `key`, whose value the case gives.
  const auto sections_but = [&sections](const std::string& key) {
    std::string rest = sections;
    // Cuts the line from the key up to and including its line break; the 2 stands for the colon
    // and the break. The key must be one of the names above, since erasing at a position that was
    // not found throws.
    rest.erase(rest.find(key + ":\n"), key.size() + 2);
    return rest;
  };
  struct Case {
    std::string name;
    std::string text;
    SettingsFileError::Kind kind;
    // The heading printed in bold goes with the kind: validation errors, YAML syntax errors and
    // plain errors each have their own.
    std::string label;
    std::string said;  // after the file's name: what is wrong and where
  };
  const std::string layout = " doesn't hold the settings Pellix expects";
  const std::vector<Case> cases = {
      {"missing key", "config version: 2.4.0\nlanguage order:\n", SettingsFileError::Kind::validation,
       "YAML validation error", layout + ": required key \"region order\" not found."},
      {"unknown key", "config version: 2.4.0\n" + sections + "colour: blue\n", SettingsFileError::Kind::validation,
       "YAML validation error", layout + " at line 12, column 9: unexpected key \"colour\"."},
      {"duplicate key", "config version: 2.4.0\n" + sections + "exclude:\n", SettingsFileError::Kind::validation,
       "YAML validation error", layout + " at line 12, column 1: found a duplicate key \"exclude\"."},
      {"map in a text list", "config version: 2.4.0\n" + sections_but("filters") + "filters:\n- a: b\n",
       SettingsFileError::Kind::validation, "YAML validation error",
       layout + " at line 12, column 3: an entry of \"filters\" must be a text."},
      {"nested list", "config version: 2.4.0\nregion order:\n- - USA\n" + sections_but("region order"),
       SettingsFileError::Kind::validation, "YAML validation error",
       layout + " at line 3, column 3: an entry of \"region order\" must be a text."},
      {"two-entry map", "config version: 2.4.0\n" + sections_but("gui settings") + "gui settings:\n- {a: b, c: d}\n",
       SettingsFileError::Kind::validation, "YAML validation error",
       layout + " at line 12, column 3: an entry of \"gui settings\" must be a text or a single-entry map."},
      {"section as a map", "config version: 2.4.0\n" + sections_but("video order") + "video order:\n  a: b\n",
       SettingsFileError::Kind::validation, "YAML validation error",
       layout + " at line 12, column 3: \"video order\" must be a list of texts."},
      {"not a map", "- just\n- a list\n", SettingsFileError::Kind::validation, "YAML validation error",
       layout + " at line 1, column 1: the file must be a map of settings sections."},
      {"syntax error", "config version: 2.4.0\nlanguage order: [unclosed\n", SettingsFileError::Kind::syntax,
       "YAML error", " isn't valid YAML at line 3, column 1: end of sequence flow not found."},
      {"version not made of numbers", "config version: two\n" + sections, SettingsFileError::Kind::system, "Error",
       " can't be used at line 1, column 17: the config version \"two\" isn't made of numbers."},
  };
  TempDir dir;
  const Config config = program_data();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "user.yaml";
    write_file(path, c.text);
    ReadResult result = read_captured(SettingsSchema::user, path, config);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.kind, c.kind);
    // The file, the place and the reason, in the program's words; not the parser's.
    const std::string console = unwrapped(result.console);
    // The search text runs from the bullet to the line break, so extra words before the file name
    // or after the reason would make it fail. The message is unwrapped first, because the console
    // breaks long lines and the temporary path varies in length.
    EXPECT_NE(console.find("• " + Font::b + c.label + Font::be + ": The settings file \"" + path.string() + "\"" +
                           c.said + "\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("yaml-cpp"), std::string::npos) << console;
    // A refused file must stay as the user left it, so that the reported line and column still
    // fit.
    EXPECT_EQ(read_file(path), c.text);
  }

  // A file that cannot be read.
  ReadResult missing = read_captured(SettingsSchema::user, dir / "absent.yaml", config);
  EXPECT_TRUE(missing.failed);
  EXPECT_EQ(missing.kind, SettingsFileError::Kind::system);
  // An absent file has no line or column to report, so the message carries the operating system's
  // reason instead.
  EXPECT_NE(unwrapped(missing.console)
                .find("• " + Font::b + "Error" + Font::be + ": The settings file \"" + (dir / "absent.yaml").string() +
                      "\" can't be used: No such file or directory.\n"),
            std::string::npos)
      << missing.console;
}

TEST(ReadWriteConfig, ScalarsAreTextAndASingleTextSectionIsOneEntry) {
  TempDir dir;
  const fs::path path = dir / "user.yaml";
  // Marked with the current version, so the file is read as it stands and not rewritten first. The
  // values are ones a typed YAML reader would convert: a boolean, a number with a trailing zero, a
  // null and a number with a leading zero.
  write_file(path,
             "config version: 2.4.0\nlanguage order:\n- true\n- 1.50\n- ~\nregion order: USA\nlocalization order:\n"
             "video order:\n- NTSC\nlist prefix: \"pre\"\nlist suffix:\nexclude:\ninclude:\nfilters:\n"
             "gui settings:\n- gui width: 0800\n- exclude:\n");
  const SettingsDocument document = read_config(SettingsSchema::user, path, program_data());
  // "1.50" keeps its zero and "true" stays a word. The null sign becomes an empty text but still
  // counts as an entry, so the list has three.
  EXPECT_EQ(document.texts("language order"), (std::vector<std::string>{"true", "1.50", ""}));
  // A section given as a single text, not as a list, is accepted and behaves like a list with one
  // entry.
  EXPECT_EQ(document.texts("region order"), std::vector<std::string>{"USA"});
  EXPECT_EQ(document.texts("list prefix"), std::vector<std::string>{"pre"});
  // "0800" is not shortened to 800, and a setting with a colon but no value is a map entry with an
  // empty value, distinct from the plain text "exclude".
  EXPECT_EQ(document.entries("gui settings"),
            (SettingsEntries{SettingsEntry::map("gui width", "0800"), SettingsEntry::map("exclude", "")}));
}
