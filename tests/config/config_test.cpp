// The settings object: program data, the first run, the user settings and the derived orders,
// the missing program-data question.

#include "modules/config/config.hpp"

#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "http_test_server.hpp"
#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/regex_table.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace test_support;
using ordered_json = nlohmann::ordered_json;

namespace {

// These are the sections every user file here ends with, and UserOrdersBecomeCodePatterns asserts
// their values, so a change here must be made there too. The quotes around "[b]" and "|Keep (USA)"
// are needed: unquoted, YAML would read the first as a list and the second as the start of a block
// text.
const std::string USER_SECTIONS_TAIL =
    "localization order:\nvideo order:\n- NTSC\nlist prefix:\n- \"pre\"\n- \"fix\"\nlist suffix:\n"
    "exclude:\n- \"[b]\"\ninclude:\n- \"|Keep (USA)\"\nfilters:\n- \"Zelda\"\ngui settings:\n- report\n";

// Parsed anew on each call, so a test can erase or replace keys in its own copy without touching
// another test's data. The ordered type matters because the order of the regions in the file
// decides the default region order.
ordered_json fixture_program_data() {
  return ordered_json::parse(read_file(fixtures_dir() / "config" / "internal-config.json"));
}

// A program folder holding `data` as its program data, and optionally a user settings file.
fs::path program_folder(const TempDir& dir, const ordered_json& data, const std::string& user_settings = "") {
  fs::create_directories(dir / "config");
  write_file(dir / "config" / "internal-config.json", data.dump(2));
  // With no settings given the file is left out altogether, and that absence is what makes the
  // next Config a first run.
  if (!user_settings.empty()) write_file(dir / "config" / "user-config.yaml", user_settings);
  return dir.path();
}

// Both arguments are pasted in as they are, so each must be empty or made of whole "- Name\n"
// lines. An empty one leaves its heading with nothing under it: user_file("", "- USA\n") has
// "language order:" followed directly by "region order:".
std::string user_file(const std::string& languages, const std::string& regions) {
  return "config version: 2.4.0\nlanguage order:\n" + languages + "region order:\n" + regions + USER_SECTIONS_TAIL;
}

// Feeds `input` to standard input for the duration of one call.
class StdinFeed {
 public:
  // Descriptor 0 is swapped for the read end of a pipe, so code that reads std::cin or the C
  // stream sees the input without knowing of the test. The whole input is written before anyone
  // reads, so it has to fit in the pipe's buffer or the write would block; the answers used here
  // are a few bytes.
  explicit StdinFeed(const std::string& input) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // Once the only write end is closed, a reader gets end of file after the last byte. Left open,
    // a question asked after the input ran out would wait forever.
    close(fds[1]);
    // The original descriptor has to be duplicated before dup2, which closes whatever descriptor 0
    // referred to.
    saved_ = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    reset();
  }
  // Standard input is put back and the streams are reset again, so neither an end-of-file mark nor
  // an unread answer reaches the next feed. Tests keep the object in an inner block to end the
  // redirection as soon as the Config is done.
  ~StdinFeed() {
    dup2(saved_, 0);
    close(saved_);
    reset();
  }

  // Forgets what the streams read from the previous input: the end-of-file marks and buffered
  // bytes of both std::cin and the C stream under it.
  static void reset() {
    // The C library reads ahead, so bytes of an earlier pipe may still be in its buffer after the
    // descriptor has changed; this drops them without reading. std::cin needs only its state
    // cleared, since by default it is synchronised with the C stream and takes its characters from
    // there.
    __fpurge(stdin);
    clearerr(stdin);
    std::cin.clear();
  }

 private:
  // Duplicate of the original standard input, owned by this object and closed in the destructor.
  int saved_ = -1;
};

}  // namespace

// For n languages the result has n single codes, n * n ordered pairs, a code paired with itself
// included, and one closing triple: two languages give 2 + 4 + 1 = 7 alternatives. The triple
// doesn't depend on the list, so even an empty list gives a usable expression rather than an empty
// one.
TEST(Config, LanguageAlternationHasSinglesPairsAndTripleEnglish) {
  EXPECT_EQ(Config::language_alternation({{"English", "En"}, {"French", "Fr"}}),
            "En|Fr|En\\+En|En\\+Fr|Fr\\+En|Fr\\+Fr|En\\+En\\+En");
  EXPECT_EQ(Config::language_alternation({}), "En\\+En\\+En");
}

// A language's pattern may cover several spellings, while the implied code must be one plain text.
// Letters, "-" and "_" are kept, and the cut falls at the first "(", "[" or "|": "Es_XL|Es"
// becomes "Es_XL". A pattern that opens with a group leaves nothing, so the result can be empty.
TEST(Config, ImpliedLanguageCodeIsCutAtTheFirstPatternCharacter) {
  struct Case {
    std::string pattern;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"En", "En"},   {"Pt-BR", "Pt-BR"}, {"Zh(?:-Hans|-Hant)?", "Zh"}, {"Es_XL|Es", "Es_XL"}, {"Fr[a-z]?", "Fr"},
      {"(?:En)", ""}, {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Config::cut_language_code(c.pattern), c.expected);
  }
}

// One listed region anywhere in the tag is enough: "(Japan, USA)" matches through USA although
// Japan isn't listed, and "(Japan)" alone doesn't. "Export" matches without being passed in,
// because the function adds it. "(En,Fr)" shows that a language tag isn't taken for a region tag.
TEST(Config, RegionPatternMatchesRegionTags) {
  const Pattern pattern(Config::region_pattern_text({"USA", "Europe", "United Kingdom"}));
  EXPECT_EQ(pattern.search("Title (USA, Europe) (En,Fr)")->group("Title (USA, Europe) (En,Fr)"), "(USA, Europe)");
  EXPECT_TRUE(pattern.contains("Title (United Kingdom)"));
  EXPECT_TRUE(pattern.contains("Title (Export)"));
  EXPECT_TRUE(pattern.contains("Title (Japan, USA)"));
  EXPECT_FALSE(pattern.contains("Title (Japan)"));
  EXPECT_FALSE(pattern.contains("Title (En,Fr)"));
}

TEST(Config, FirstCommandLineRunCreatesTheUserFileAndEndsWithStatusZero) {
  TempDir dir;
  const fs::path folder = program_folder(dir, fixture_program_data());
  testing::internal::CaptureStderr();
  // No exit reports -1, so a constructor that returns normally fails the check below instead of
  // passing as status zero.
  int status = -1;
  try {
    Config config(UserInput{}, folder);
  } catch (const ExitStatus& exit) {
    status = exit.status;
  }
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_NE(console.find("You can now run Pellix normally."), std::string::npos);
  EXPECT_TRUE(fs::is_directory(folder / "config" / "systems"));
  // The whole file is compared with a stored one, so a changed template, section order or default
  // list needs a new fixture.
  EXPECT_EQ(read_file(folder / "config" / "user-config.yaml"),
            read_file(fixtures_dir() / "config" / "fresh-user-config.yaml"));
}

// With true as the third argument the first run writes the user file, prints nothing and carries
// on to a finished object, where the command line would throw ExitStatus. The fixture's contents
// and the derived orders can therefore be checked here in one go.
TEST(Config, WindowFirstRunBuildsFromTheFreshFile) {
  TempDir dir;
  const fs::path folder = program_folder(dir, fixture_program_data());
  testing::internal::CaptureStderr();
  Config config(UserInput{}, folder, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Config keeps the resolved folder, so the expected paths are resolved too; a temporary folder
  // reached through a symbolic link would otherwise compare unequal.
  EXPECT_EQ(config.pellix_location, fs::canonical(folder));
  EXPECT_EQ(config.config_file, fs::canonical(folder) / "config" / "internal-config.json");
  EXPECT_EQ(config.user_config_file, fs::canonical(folder) / "config" / "user-config.yaml");
  EXPECT_EQ(config.system_settings_path, (fs::canonical(folder) / "config" / "systems").string());
  EXPECT_EQ(config.path_clone_list, fs::canonical(folder) / "clonelists");
  EXPECT_EQ(config.path_ra, fs::canonical(folder) / "retroachievements");
  EXPECT_GE(config.cpu_count, 1);
  EXPECT_EQ(config.minimum_version, "2.4");
  EXPECT_EQ(config.clone_list_metadata_download_location, "http://127.0.0.1:9/data");
  EXPECT_EQ(config.program_download_location, PROGRAM_DOWNLOAD_LOCATION);

  // "United Kingdom" isn't in the program data's own place for it: it is inserted straight after
  // "UK", so titles tagged either way rank together.
  EXPECT_EQ(config.region_order_default,
            (std::vector<std::string>{"USA", "UK", "United Kingdom", "Europe", "Japan", "China", "Nowhere"}));
  EXPECT_EQ(config.region_order_user, config.region_order_default);
  // No languages listed: the languages implied by the regions, in region order, once each.
  EXPECT_FALSE(config.languages_user_found);
  // Seven regions shrink to three entries: USA, UK and United Kingdom all give "En", which is kept
  // once, Japan gives "Ja", China gives its whole pattern, and Europe and Nowhere give nothing.
  EXPECT_EQ(config.region_order_languages_user, (std::vector<std::string>{"En", "Ja", "Zh(?:-Hans|-Hant)?"}));
  EXPECT_EQ(config.language_order_user, config.region_order_languages_user);
  EXPECT_TRUE(config.localization_order_user.empty());
  EXPECT_EQ(config.video_order_user, config.video_order_default);

  // Regions whose implied language is empty or unknown get an empty filter and no implied code.
  EXPECT_EQ(config.languages_filter.at("Europe"), std::vector<std::string>{});
  EXPECT_EQ(config.languages_filter.at("Nowhere"), std::vector<std::string>{});
  EXPECT_EQ(config.languages_implied.count("Europe"), 0u);
  EXPECT_EQ(config.languages_implied.count("Nowhere"), 0u);
  // The filter keeps the full pattern and the implied map keeps the cut code, so China has
  // "Zh(?:-Hans|-Hant)?" in one and "Zh" in the other. A mix-up of the two maps shows only for a
  // language whose pattern is more than its code.
  EXPECT_EQ(config.languages_filter.at("China"), std::vector<std::string>{"Zh(?:-Hans|-Hant)?"});
  EXPECT_EQ(config.languages_implied.at("China"), std::vector<std::string>{"Zh"});
  EXPECT_EQ(config.languages_filter.at("United Kingdom"), std::vector<std::string>{"En"});
  EXPECT_EQ(config.languages_implied.at("United Kingdom"), std::vector<std::string>{"En"});
  // Both maps keep the program data's region order ("United Kingdom" added last): the
  // implied-language tie-break walks them in that order.
  std::vector<std::string> implied_regions, filter_regions;
  for (const auto& [region, codes] : config.languages_implied) implied_regions.push_back(region);
  for (const auto& [region, codes] : config.languages_filter) filter_regions.push_back(region);
  EXPECT_EQ(implied_regions, (std::vector<std::string>{"USA", "UK", "Japan", "China", "United Kingdom"}));
  EXPECT_EQ(filter_regions,
            (std::vector<std::string>{"USA", "UK", "Europe", "Japan", "China", "Nowhere", "United Kingdom"}));

  // The tags of the edition lists are joined to the ignored tags in a fixed order, each with its
  // kind, which tells whether the text is an expression or is to be taken literally. That is why
  // parentheses are escaped in the "regex" entries and not in the "string" ones.
  EXPECT_EQ(config.tags_ignore, (std::vector<TagRule>{{"\\(Alt\\)", "regex"},
                                                      {"(Kiosk)", "string"},
                                                      {"(Greatest Hits)", "string"},
                                                      {"(Collector's Edition)", "string"},
                                                      {"(Demo Edition)", "string"},
                                                      {"\\(Virtual Console.*?\\)", "regex"},
                                                      {"(Steam)", "string"}}));
  EXPECT_EQ(config.tags_modern_editions.size(), 2u);
  EXPECT_EQ(config.tags_disc_rename, (OrderedPairs{{"(Disc A)", "(Disc 1)"}, {"(Disk 1)", "(Disc 1)"}}));
  EXPECT_EQ(config.dat_file_tags, (std::vector<std::string>{"Parent-Clone", "Decrypted"}));
  EXPECT_EQ(config.sanitized_characters, SANITIZED_CHARACTERS);
  EXPECT_EQ(config.reserved_filenames, RESERVED_FILENAMES);

  // Fatal checks, since the lines below read through both pointers.
  ASSERT_NE(config.regex, nullptr);
  ASSERT_NE(config.regex->region_order_default, nullptr);
  // The groups before and after the alternation let unlisted one-word names stand beside a listed
  // region. "United Kingdom" must be an alternative of its own, because \w doesn't match its
  // space.
  EXPECT_EQ(config.regex->region_order_default->expression(),
            "\\((?:\\w*,\\s)*(?:USA|UK|United Kingdom|Europe|Japan|China|Nowhere|Export)(?:,\\s\\w*)*\\)");
  EXPECT_TRUE(config.regex->languages->contains("Title (En,Zh-Hant)"));

  // Copies share the pattern table and nothing else.
  Config copy = config;
  EXPECT_EQ(copy.regex, config.regex);
  copy.region_order_user.clear();
  EXPECT_FALSE(config.region_order_user.empty());
}

TEST(Config, UserOrdersBecomeCodePatterns) {
  struct Case {
    std::string name;
    std::string languages;
    std::string regions;
    // Tells whether the user listed any language at all, known or not. With only "Klingon" listed
    // it is true and the language order stays empty; the languages implied by the regions step in
    // only when nothing was listed.
    bool found;
    std::vector<std::string> language_order;
    std::vector<std::string> region_order;
    // Worked out from the regions in every case, even where the user's own languages are used for
    // the order.
    std::vector<std::string> implied;
  };
  // Duplicates are treated differently by each list. Languages and regions keep the user's
  // repeats, so Japanese, Klingon, English, Japanese becomes Ja, En, Ja, while implied languages
  // are kept once. Unknown languages are dropped because they have no code, but an unknown region
  // such as "Atlantis" stays in the order as a name and merely implies nothing.
  const std::vector<Case> cases = {
      {"languages listed twice, unknown dropped",
       "- Japanese\n- Klingon\n- English\n- Japanese\n",
       "- Japan\n- USA\n",
       true,
       {"Ja", "En", "Ja"},
       {"Japan", "USA"},
       {"Ja", "En"}},
      {"no languages: implied by the regions",
       "",
       "- USA\n- UK\n- Europe\n- Japan\n- USA\n",
       false,
       {"En", "Ja"},
       {"USA", "UK", "United Kingdom", "Europe", "Japan", "USA"},
       {"En", "Ja"}},
      {"only unknown languages", "- Klingon\n", "- Japan\n", true, {}, {"Japan"}, {"Ja"}},
      {"unknown regions imply nothing",
       "",
       "- Atlantis\n- China\n",
       false,
       {"Zh(?:-Hans|-Hant)?"},
       {"Atlantis", "China"},
       {"Zh(?:-Hans|-Hant)?"}},
      {"UK listed twice gets one United Kingdom",
       "",
       "- UK\n- UK\n",
       false,
       {"En"},
       {"UK", "United Kingdom", "UK"},
       {"En"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = program_folder(dir, fixture_program_data(), user_file(c.languages, c.regions));
    // The folder already has a user file, so this is an ordinary start and no ExitStatus is
    // expected.
    Config config(UserInput{}, folder);
    EXPECT_EQ(config.languages_user_found, c.found);
    EXPECT_EQ(config.language_order_user, c.language_order);
    EXPECT_EQ(config.region_order_user, c.region_order);
    EXPECT_EQ(config.region_order_languages_user, c.implied);
    // The default order gets "United Kingdom" whatever the user lists.
    EXPECT_EQ(config.region_order_default[2], "United Kingdom");
    // The two list entries "pre" and "fix" are joined without a separator.
    EXPECT_EQ(config.user_prefix, "prefix");
    EXPECT_EQ(config.global_exclude, std::vector<std::string>{"[b]"});
    EXPECT_EQ(config.global_include, std::vector<std::string>{"|Keep (USA)"});
    EXPECT_EQ(config.global_filter, std::vector<std::string>{"Zelda"});
    EXPECT_EQ(config.user_gui_settings, SettingsEntries{SettingsEntry::text("report")});
    EXPECT_EQ(config.video_order_user, std::vector<std::string>{"NTSC"});
  }
}

TEST(Config, LocalizationOrderKeepsKnownNames) {
  TempDir dir;
  std::string text = user_file("", "- USA\n");
  // The 20 characters replaced are the heading with its line break, so the new text has to repeat
  // the heading before adding the three entries. A different heading needs a different length.
  text.replace(text.find("localization order:\n"), 20, "localization order:\n- Japanese\n- Klingon\n- Chinese\n");
  const fs::path folder = program_folder(dir, fixture_program_data(), text);
  Config config(UserInput{}, folder);
  EXPECT_EQ(config.localization_order_user, (std::vector<std::string>{"Ja", "Zh(?:-Hans|-Hant)?"}));
}

// No config/user-config.yaml exists in this folder, yet the start isn't a first run: the file
// named in the input takes its place. A relative name is looked up in the program folder, not in
// the working directory.
TEST(Config, CustomUserSettingsFileIsJoinedWithTheProgramFolder) {
  TempDir dir;
  const fs::path folder = program_folder(dir, fixture_program_data());
  write_file(folder / "mine.yaml", user_file("- French\n", "- Europe\n"));
  UserInput input;
  input.user_config = "mine.yaml";
  input.verbose = true;
  Config config(input, folder);
  EXPECT_EQ(config.user_config_file, fs::canonical(folder) / "mine.yaml");
  EXPECT_EQ(config.language_order_user, std::vector<std::string>{"Fr"});
  EXPECT_TRUE(config.user_input.verbose);

  TempDir other;
  write_file(other / "elsewhere.yaml", user_file("- Japanese\n", "- Japan\n"));
  // An absolute path is kept as given, outside the program folder, which is why it is compared
  // without being resolved.
  input.user_config = (other / "elsewhere.yaml").string();
  Config absolute(input, folder);
  EXPECT_EQ(absolute.user_config_file, other / "elsewhere.yaml");
  EXPECT_EQ(absolute.language_order_user, std::vector<std::string>{"Ja"});
}

// A missing key is tolerated where a malformed one isn't: the start warns, leaves the matching
// list empty and goes on. Both keys are looked for by their own warning.
TEST(Config, MissingProgramDataKeysAreWarnedAboutAndLeftEmpty) {
  ordered_json data = fixture_program_data();
  data.erase("budgetEditions");
  data.erase("discRename");
  TempDir dir;
  const fs::path folder = program_folder(dir, data, user_file("", "- USA\n"));
  testing::internal::CaptureStderr();
  Config config(UserInput{}, folder);
  const std::string console = testing::internal::GetCapturedStderr();
  // The warning may be wrapped, so look for its pieces.
  const std::string budget = "• The " + Font::b + "budgetEditions" + Font::be + " key is missing from";
  const std::string disc = "• The " + Font::b + "discRename" + Font::be + " key is missing";
  // These must be fatal, because the order check below compares positions. If the budget warning
  // were absent, its position would be npos, the largest value, and the comparison would pass by
  // accident.
  ASSERT_NE(console.find(budget), std::string::npos) << console;
  ASSERT_NE(console.find(disc), std::string::npos) << console;
  EXPECT_NE(console.find(Font::b + "config/internal-config.json" + Font::be + ". Clone matching won't be accurate."),
            std::string::npos);
  EXPECT_LT(console.find(disc), console.find(budget));  // warned in the fixed key order
  // A key that is present must not be warned about.
  EXPECT_EQ(console.find("languages" + Font::be + " key is missing"), std::string::npos);
  EXPECT_TRUE(config.tags_budget_editions.empty());
  EXPECT_TRUE(config.tags_disc_rename.empty());
  EXPECT_EQ(config.tags_ignore.size(), 6u);  // the other three edition lists are still added
}

// English can't be turned into a code here, so it falls out of the user's order like an unknown
// language, and USA keeps its entry in the filter with nothing in it. The pattern table can still
// be built because the language alternation is never empty: with no languages it is the triple
// English alone.
TEST(Config, ProgramDataWithoutLanguagesStillBuildsThePatternTable) {
  ordered_json data = fixture_program_data();
  data.erase("languages");
  TempDir dir;
  const fs::path folder = program_folder(dir, data, user_file("- English\n", "- USA\n"));
  testing::internal::CaptureStderr();
  Config config(UserInput{}, folder);
  // The text isn't checked, but the capture has to be ended, since Google Test allows only one
  // capture of standard error at a time.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(config.languages.empty());
  EXPECT_TRUE(config.language_order_user.empty());
  EXPECT_TRUE(config.languages_filter.at("USA").empty());
  ASSERT_NE(config.regex, nullptr);
}

namespace {

// Program data that the start cannot use, each as a file's contents (or a folder in its place)
// and a piece of the reason the question gives.
struct BrokenProgramData {
  std::string name;
  std::string contents;
  // When true, a folder is made where the file belongs and the contents are ignored.
  bool folder;
  // Searched for as a part of the message, so it needn't hold the whole reason.
  std::string reason;
};

// Every case that goes through this helper replaces a single key of the good fixture, so the
// reason reported can only come from that key.
std::vector<BrokenProgramData> broken_program_data() {
  auto with = [](const std::string& key, const ordered_json& value) {
    ordered_json data = fixture_program_data();
    data[key] = value;
    return data.dump();
  };
  // Two spellings here are deliberate. In the invalid UTF-8 text the "a" is written \x61, because
  // a plain "a" would be read as a further digit of \xE7. The tag rule needs the raw string
  // delimiter j, because the text contains )" itself and would end a plain raw string early. The
  // cases with unclosed parentheses are well-formed JSON and fail only when the expression is
  // built.
  return {
      {"a folder in its place", "", true, "Is a directory"},
      {"empty, as an old 304 left it", "", false, "the file is empty"},
      {"a captive-portal page", "<html><body>Sign in to the network</body></html>", false,
       "it isn't valid JSON (parse error at line 1, column 1"},
      {"invalid UTF-8", "{\"languages\": {\"Fran\xE7\x61is\": \"Fr\"}}", false, "it isn't valid JSON"},
      {"not an object", "[1, 2, 3]", false, "it isn't a JSON object"},
      {"languages of the wrong kind", with("languages", ordered_json::array({"En"})), false,
       "the \"languages\" key isn't an object of texts"},
      {"a tag rule without its kind", with("ignoreTags", ordered_json::parse(R"j([["(Demo)"]])j")), false,
       "the \"ignoreTags\" key isn't a list of [text, kind] pairs"},
      {"an implied language that is no text",
       with("defaultRegionOrder", ordered_json::parse(R"({"USA": {"impliedLanguage": 1}})")), false,
       "the \"impliedLanguage\" of the region \"USA\" isn't a text"},
      {"a folder that is no text", with("cloneLists", ordered_json::parse(R"({"localDir": ["a"]})")), false,
       "the \"localDir\" of the \"cloneLists\" key isn't a text"},
      {"a language code that is no expression", with("languages", ordered_json::parse(R"({"English": "En("})")), false,
       "the language codes of the \"languages\" key don't make a valid expression"},
      {"a region name that is no expression",
       with("defaultRegionOrder", ordered_json::parse(R"({"US(A": {"impliedLanguage": ""}})")), false,
       "the region names of the \"defaultRegionOrder\" key don't make a valid expression"},
      {"a DAT-file tag that is no expression", with("datFileTags", ordered_json::array({"Parent-Clone", "Re(tool"})),
       false, "the \"datFileTags\" key doesn't make a valid expression"},
  };
}

void put_program_data(const TempDir& dir, const BrokenProgramData& c) {
  fs::create_directories(dir / "config");
  if (c.folder) {
    // Making the inner folder also makes internal-config.json a folder, and one that isn't empty.
    fs::create_directories(dir / "config" / "internal-config.json" / "inside");
  } else {
    write_file(dir / "config" / "internal-config.json", c.contents);
  }
}

}  // namespace

// Answering no must end the start with status 1 and leave the damaged file exactly as it was. The
// message has to name both the file and the reason, so that the user can tell a damaged file from
// a missing one. A user file is written first so that the start can't be taken for a first run.
TEST(Config, BrokenProgramDataIsNamedAndOfferedForDownload) {
  for (const BrokenProgramData& c : broken_program_data()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    put_program_data(dir, c);
    write_file(dir / "config" / "user-config.yaml", user_file("", "- USA\n"));
    int status = -1;
    testing::internal::CaptureStderr();
    {
      StdinFeed feed("n\n");
      try {
        Config config(UserInput{}, dir.path());
      } catch (const ExitStatus& exit) {
        status = exit.status;
      }
    }
    // The long expected texts go through the same squash as the output, so the comparison doesn't
    // hang on how the console laid out its lines.
    const std::string console = squash(testing::internal::GetCapturedStderr());
    EXPECT_EQ(status, 1);
    EXPECT_NE(console.find(squash(" One or more of the following files are damaged or can't be read, which Pellix "
                                  "needs to operate:")),
              std::string::npos)
        << console;
    EXPECT_NE(console.find(squash("• " + Font::b + "config/internal-config.json" + Font::be + ": ")), std::string::npos)
        << console;
    EXPECT_NE(console.find(squash(c.reason)), std::string::npos) << console;
    EXPECT_NE(console.find("Would you like to download them? (y/n) >"), std::string::npos) << console;
    EXPECT_NE(console.find("Exiting..."), std::string::npos) << console;
    // The folder case has no contents to read back.
    if (!c.folder) {
      EXPECT_EQ(read_file(dir / "config" / "internal-config.json"), c.contents);
    }
  }
}

TEST(Config, BrokenProgramDataIsReplacedOnlyByAUsableDownload) {
  HttpTestServer server;
  const std::string good = fixture_program_data().dump();
  ordered_json wrong_shape = fixture_program_data();
  // Still valid JSON, so only the check of each key's shape can refuse it.
  wrong_shape["languages"] = "English";
  // A sign-in page, a 304, a file of the wrong shape and a 503 are refused in turn; the question
  // comes again after each, and the fifth answer is the file.
  server.add_handler("/data/config/internal-config.json", [&](const HttpRequest& request) {
    // The count starts at 1 for the first request, so the reply depends on how many downloads have
    // been tried and not on the answers typed.
    switch (request.count) {
      case 1: return HttpReply::ok("<html>Sign in</html>");
      case 2: return HttpReply::answer(304, "");
      case 3: return HttpReply::ok(wrong_shape.dump());
      case 4: return HttpReply::error(503);
      default: return HttpReply::ok(good);
    }
  });
  TempDir dir;
  write_file(dir / "config" / "internal-config.json", "<html>an earlier sign-in page</html>");
  write_file(dir / "config" / "user-config.yaml", user_file("", "- USA\n"));
  testing::internal::CaptureStderr();
  {
    // One yes for each expected question. A sixth question would meet the end of the input, which
    // counts as no, and the start would throw ExitStatus instead of hanging.
    StdinFeed feed("y\ny\ny\ny\ny\n");
    // The last argument is the base location; the file's path within the program folder is added
    // to it, giving the path the handler listens on.
    Config config(UserInput{}, dir.path(), false, server.url("/data"));
    EXPECT_EQ(config.region_order_user, std::vector<std::string>{"USA"});
    EXPECT_FALSE(config.languages.empty());
  }
  const std::string console = squash(testing::internal::GetCapturedStderr());
  EXPECT_EQ(server.request_count("/data/config/internal-config.json"), 5);
  // The body is saved byte for byte as it arrived, not written out again from the parsed value.
  // The compact dump would differ from an indented one.
  EXPECT_EQ(read_file(dir / "config" / "internal-config.json"), good);
  EXPECT_NE(console.find("isn't usable: it isn't valid JSON"), std::string::npos) << console;
  EXPECT_NE(console.find("Data not retrieved: 304 Not Modified"), std::string::npos) << console;
  EXPECT_NE(console.find("isn't usable: the \"languages\" key isn't an object of texts"), std::string::npos) << console;
  std::size_t questions = 0;
  // Each hit moves the position to itself, and the increment steps past its first character, so
  // every question is counted once and the loop ends at npos.
  for (std::size_t at = 0; (at = console.find("Would you like to download them?", at)) != std::string::npos; ++at)
    ++questions;
  EXPECT_EQ(questions, 5u);
}

TEST(Config, ProgramDataCheckFindsErrorsAndMissingKeys) {
  struct Case {
    std::string name;
    ordered_json data;
    // Errors and missing keys are counted apart: errors make the data unusable, while missing keys
    // only cost matching quality at the start.
    std::size_t errors;
    std::vector<std::string> missing_keys;
  };
  ordered_json without_editions = fixture_program_data();
  without_editions.erase("modernEditions");
  without_editions.erase("languages");
  ordered_json extra = fixture_program_data();
  extra["somethingNew"] = {1, 2};
  extra["description"] = "not an object, so not read";
  // A value that isn't an object gives one error and no missing keys, whereas an empty object
  // gives no error and all ten keys. The erased pair is expected in the fixed order, languages
  // first, although modernEditions was erased before it.
  const Case cases[] = {
      {"the fixture", fixture_program_data(), 0, {}},
      {"unknown keys and an unread description", extra, 0, {}},
      {"missing keys in the order they are warned about", without_editions, 0, {"languages", "modernEditions"}},
      {"a text", "text", 1, {}},
      {"an empty object",
       ordered_json::object(),
       0,
       {"languages", "defaultRegionOrder", "datFileTags", "ignoreTags", "discRename", "versionIgnore", "budgetEditions",
        "promoteEditions", "demoteEditions", "modernEditions"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramDataCheck check = check_program_data(c.data);
    EXPECT_EQ(check.errors.size(), c.errors) << (check.errors.empty() ? "" : check.errors.front());
    EXPECT_EQ(check.missing_keys, c.missing_keys);
    // The check itself builds the pattern table, and an object that lacks keys still gets one.
    EXPECT_EQ(check.regex != nullptr, c.errors == 0);
    // A download must have neither errors nor missing keys.
    EXPECT_EQ(program_data_error(c.data.dump()).empty(), c.errors == 0 && c.missing_keys.empty());
  }
  for (const BrokenProgramData& c : broken_program_data()) {
    SCOPED_TRACE(c.name);
    // The reason for the folder comes from reading the path. Its empty contents would be reported
    // as an empty file instead.
    if (c.folder) continue;
    EXPECT_NE(program_data_error(c.contents).find(c.reason), std::string::npos) << program_data_error(c.contents);
  }
  EXPECT_EQ(program_data_error(without_editions.dump()), "the \"languages\", \"modernEditions\" keys are missing");
}

// Only a lower-case "y" or "n" settles the question. "Y\nyes\n\nn\n" holds four lines, the first
// three are turned down, and so four questions are expected. The folder is empty, so the data is
// missing rather than damaged and the other wording of the message is used.
TEST(Config, MissingProgramDataAsksUntilYesOrNo) {
  struct Case {
    std::string name;
    std::string answers;
    int questions;
  };
  const std::vector<Case> cases = {
      {"no", "n\n", 1},
      {"capital Y and other answers ask again", "Y\nyes\n\nn\n", 4},
      {"end of input counts as no", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    int status = -1;
    testing::internal::CaptureStderr();
    {
      StdinFeed feed(c.answers);
      try {
        Config config(UserInput{}, dir.path());
      } catch (const ExitStatus& exit) {
        status = exit.status;
      }
    }
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(console.find("Exiting..."), std::string::npos);
    int questions = 0;
    // Searched for in the raw output, trailing space included, so the question has to stay on one
    // line.
    for (std::size_t at = 0; (at = console.find("Would you like to download them? (y/n) > ", at)) != std::string::npos;
         ++at) {
      ++questions;
    }
    EXPECT_EQ(questions, c.questions);
    int warnings = 0;
    for (std::size_t at = 0;
         (at = console.find("One or more of the following files are missing", at)) != std::string::npos; ++at) {
      ++warnings;
    }
    EXPECT_EQ(warnings, c.questions);  // the whole message repeats with the question
  }
}

// A failed download doesn't end the start; it leads back to the same question, so two yeses are
// needed for two requests. The finished Config then shows that the new file was read in the same
// run, without a restart.
TEST(Config, MissingProgramDataIsDownloadedOnYes) {
  HttpTestServer server;
  const std::string body = fixture_program_data().dump();
  // The first download fails (404), so the question comes again; the second succeeds.
  server.add_handler("/data/config/internal-config.json", [&](const HttpRequest& request) {
    return request.count == 1 ? HttpReply::error(404) : HttpReply::ok(body);
  });
  TempDir dir;
  write_file(dir / "config" / "user-config.yaml", user_file("", "- USA\n"));
  testing::internal::CaptureStderr();
  {
    StdinFeed feed("y\ny\n");
    Config config(UserInput{}, dir.path(), false, server.url("/data"));
    EXPECT_EQ(config.region_order_user, std::vector<std::string>{"USA"});
  }
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(server.request_count("/data/config/internal-config.json"), 2);
  // The last download line belongs to the second request, so a "done." after it can't be credited
  // to the failed first one.
  const std::size_t last =
      console.rfind("• Downloading " + Font::b + "config/internal-config.json" + Font::be + "... ");
  ASSERT_NE(last, std::string::npos) << console;
  EXPECT_NE(console.find("done.", last), std::string::npos) << console;
  EXPECT_EQ(read_file(dir / "config" / "internal-config.json"), body);
}

TEST(Config, DebugViewListsFieldsAndExpandsThem) {
  TempDir dir;
  const fs::path folder = program_folder(dir, fixture_program_data(), user_file("", "- USA\n"));
  Config config(UserInput{}, folder);
  // The lines cover one command each: a field's name prints its value in full, an unknown name is
  // reported, an empty line prints the table again and "q" ends the view. The line after "q" is
  // there to prove that the view stops reading at that point.
  std::istringstream commands("tags_disc_rename\nno_such_field\n\nq\nnever read\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(config.debug_view(commands), "");
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("\n  ○ Config object\n"), std::string::npos);
  // Rows in field-name order, the last drawn with "└".
  EXPECT_LT(console.find("  ├ .clone_list_metadata_download_location:"), console.find("  ├ .config_file:"));
  EXPECT_NE(console.find("  └ .video_order_user:"), std::string::npos);
  EXPECT_NE(console.find("{'(Disc A)': '(Disc 1)', '(Disk 1)': '(Disc 1)'}"), std::string::npos) << console;
  EXPECT_NE(console.find("Unknown key \"no_such_field\"."), std::string::npos);
  // The empty line printed the table a second time.
  EXPECT_NE(console.find("○ Config object"), console.rfind("○ Config object"));
  std::string rest;
  std::getline(commands, rest);
  // The stream is left just behind "q", so a caller could go on reading from it.
  EXPECT_EQ(rest, "never read");
}

TEST(ParseJsonBytes, ReadsAsTheLibraryReadsItsOwnOrderedObjects) {
  // Every shape, and names given twice in small and in large objects, where the last value
  // counts at the first place.
  std::string large = "{";
  // Forty names, then k3 and k39 again. k3 must stay fourth with the value "again", and k39 must
  // stay last with the list. The k3 inside that list belongs to another object and must not be
  // mixed up with the outer one.
  for (int n = 0; n < 40; ++n) large += "\"k" + std::to_string(n) + "\": " + std::to_string(n) + ", ";
  large += "\"k3\": \"again\", \"k39\": [1, {\"k3\": null}]}";
  const std::vector<std::string> texts = {
      "{}",
      "[]",
      "\"text\"",
      "12.5",
      "null",
      R"({"b": 1, "a": [true, false, null, -3, 4.25e3, "\u00e9"], "c": {"z": {}, "y": []}})",
      R"({"a": 1, "b": 2, "a": {"x": 1}, "c": 3})",
      R"([{"a": 1, "a": 2}, [[], [{}]], "x"])",
      large,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ordered_json parsed;
    ASSERT_EQ(parse_json_bytes(text, parsed), "");
    const ordered_json expected = ordered_json::parse(text);
    // Comparing the dumps covers the order of the names as well as the values: {"a": 1, "b": 2,
    // "a": {"x": 1}, "c": 3} must come out as a, b, c with a holding the inner object.
    EXPECT_EQ(parsed.dump(), expected.dump());
  }
  // A text that is no JSON is refused with the library's own message, without its code.
  for (const std::string text : {"{\"a\": ", "{} {}", "{\"\xFF\": 1}", "[1, 2"}) {
    SCOPED_TRACE(text);
    std::string message;
    try {
      (void)ordered_json::parse(text);
    } catch (const nlohmann::json::exception& error) {
      message = error.what();
      // The library puts a bracketed exception name and number before its message; everything up
      // to and including "] " is removed.
      message.erase(0, message.find("] ") + 2);
    }
    ASSERT_FALSE(message.empty());
    // A value already present shows that the result is assigned only after the whole text was
    // read, since "[1, 2" fails at its very end.
    ordered_json kept = {{"kept", true}};
    EXPECT_EQ(parse_json_bytes(text, kept), "it isn't valid JSON (" + message + ")");
    EXPECT_EQ(kept, (ordered_json{{"kept", true}})) << "a refused text leaves the value as it was";
  }
  ordered_json kept;
  // An empty text gets its own wording instead of the parser's message about an unexpected end.
  EXPECT_EQ(parse_json_bytes("", kept), "the file is empty");
}

// No time is measured: a return to comparing every name would show as a test that takes very long,
// not as a failed check.
TEST(ParseJsonBytes, ALargeObjectIsReadInOnePass) {
  // A metadata file of 300,000 titles: ordered_json's own parser compares each name with every
  // name before it, some 4.5e10 comparisons; the reader finds names through a table.
  constexpr int COUNT = 300000;
  std::string text = "{";
  for (int n = 0; n < COUNT; ++n) {
    // Each entry ends with a comma, which is valid only because the repeated title after the loop
    // closes the object.
    text += "\"Title " + std::to_string(n) + " (USA)\": {\"languages\": [\"En\"]},";
  }
  // The text holds one entry more than COUNT, but the repeat gives its value to the first title.
  // The size therefore stays at 300,000, "Title 0 (USA)" is still first, and its language is now
  // "Ja".
  text += "\"Title 0 (USA)\": {\"languages\": [\"Ja\"]}}";
  ordered_json parsed;
  ASSERT_EQ(parse_json_bytes(text, parsed), "");
  ASSERT_EQ(parsed.size(), static_cast<std::size_t>(COUNT));
  EXPECT_EQ(parsed.begin().key(), "Title 0 (USA)");
  EXPECT_EQ(parsed["Title 0 (USA)"]["languages"][0], "Ja");
  EXPECT_EQ((--parsed.end()).key(), "Title 299999 (USA)");
}
