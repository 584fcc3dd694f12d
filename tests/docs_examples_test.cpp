// The worked examples of docs/data-files.md on the sample DAT: with the sample settings that
// scripts/run-sample.sh sets, each example file changes the new DAT as the page says (and
// nothing else), whether it is given by its option or found in its default folder beside the
// program; and the page shows each file as it is and the command that uses it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace fs = std::filesystem;
using test_support::CommandResult;
using test_support::read_file;
using test_support::run_command;
using test_support::TempDir;

namespace {

const std::string SYSTEM_FILE = "Sample - Handheld Console.json";

fs::path docs_dir() { return test_support::source_dir() / "docs"; }
fs::path sample_dat() { return test_support::source_dir() / "samples" / "Sample - Handheld Console.dat"; }

// The written names of a Logiqx DAT's titles, in file order (as written, entities included).
std::vector<std::string> written_titles(const std::string& dat_text) {
  const std::string start = "\n\t<game name=\"";
  std::vector<std::string> names;
  for (std::size_t found = dat_text.find(start); found != std::string::npos; found = dat_text.find(start, found + 1)) {
    const std::size_t name_start = found + start.size();
    names.push_back(dat_text.substr(name_start, dat_text.find('"', name_start) - name_start));
  }
  return names;
}

// The element of one title, from its start tag to its end tag; empty when it is not written.
std::string title_element(const std::string& dat_text, const std::string& title) {
  const std::size_t start = dat_text.find("\n\t<game name=\"" + title + "\"");
  if (start == std::string::npos) return "";
  return dat_text.substr(start, dat_text.find("\t</game>", start) - start);
}

bool holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The text with every run of white space made one space.
std::string one_line(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A program folder set up by the README's first command, which makes the program's first run
// and sets the sample region order and language.
class SampleProgram {
 public:
  explicit SampleProgram(const fs::path& dir) : dir_(dir) {
    test_support::make_program_folder(dir / "program");
    const CommandResult setup = run_command({"/usr/bin/env", "PELLIX_PROGRAM_DIR=" + (dir / "program").string(),
                                             "PELLIX_SAMPLE_OUTPUT=" + (dir / "setup").string(), "bash",
                                             (test_support::source_dir() / "scripts" / "run-sample.sh").string()},
                                            dir);
    EXPECT_EQ(setup.status, 0) << setup.out << setup.err;
    EXPECT_TRUE(fs::exists(dir / "program" / "config" / "user-config.yaml")) << setup.out << setup.err;
  }

  fs::path folder() const { return dir_ / "program"; }

  // The new DAT of a run of the sample with `options` (after "-n -y", as the page runs it).
  std::string run(const std::vector<std::string>& options) {
    const fs::path out = dir_ / ("out-" + std::to_string(++runs_));
    std::vector<std::string> args{
        (dir_ / "program" / "pellix").string(), sample_dat().string(), "-n", "-y", "--output", out.string()};
    args.insert(args.end(), options.begin(), options.end());
    const CommandResult result = run_command(args, dir_);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<fs::path> dats;
    if (fs::is_directory(out))
      for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".dat") dats.push_back(entry.path());
    EXPECT_EQ(dats.size(), 1u) << result.err;
    return dats.size() == 1 ? read_file(dats.front()) : std::string();
  }

 private:
  fs::path dir_;
  int runs_ = 0;
};

struct Mark {
  std::string title;
  std::string attribute;  // text that the title's element carries
};

struct Case {
  std::string kind;                  // the folder in docs/examples and beside the program
  std::string option;                // the option that names a file of one's own
  std::vector<std::string> options;  // what the example's command adds
  std::vector<std::string> gone;     // titles the file takes out of the new DAT
  std::vector<std::string> added;    // titles it brings in
  std::vector<Mark> marks;           // what it writes on titles that stay
  bool command_on_page = true;       // false: the page only names the added options
};

const Case CASES[] = {
    {"clonelists",
     "--clonelist",
     {},
     {"Glimmer Quest - Hikari no Rantan (Japan)", "Glimmer Quest - The Lost Lantern (USA) [b]"},
     {},
     {}},
    {"clonelists",
     "--clonelist",
     {"--legacy"},
     {"Glimmer Quest - The Lost Lantern (USA) [b]"},
     {},
     {{"Glimmer Quest - Hikari no Rantan (Japan)", "cloneof=\"Glimmer Quest - The Lost Lantern (USA)\""}},
     false},
    {"mias", "--mia", {"--labelmia"}, {}, {}, {{"Echo Garden (World) (Rev 1)", "mia=\"yes\""}}},
    {"mias", "--mia", {"--exclude", "k"}, {"Echo Garden (World) (Rev 1)"}, {"Echo Garden (World)"}, {}},
    {"retroachievements",
     "--ra",
     {"-c"},
     {"Astro Courier (USA) (Rev 1)"},
     {"Astro Courier (USA)"},
     {{"Astro Courier (USA)", "retroachievements=\"yes\""}}},
    {"metadata", "--metadata", {"-l"}, {}, {"Glimmer Quest - Hikari no Rantan (Japan)"}, {}},
};

std::string case_name(const Case& c) {
  std::string name = c.kind;
  for (const std::string& option : c.options) name += " " + option;
  return name;
}

std::vector<std::string> sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

// The titles of `before` without `gone` and with `added`, sorted.
std::vector<std::string> expected_titles(const std::vector<std::string>& before, const Case& c) {
  std::vector<std::string> expected;
  for (const std::string& title : before)
    if (!holds(c.gone, title)) expected.push_back(title);
  for (const std::string& title : c.added) expected.push_back(title);
  return sorted(expected);
}

// The page's commands: each indented line that runs build/bin/pellix, joined with the lines it
// continues on ("\" at the end), made one line.
std::vector<std::string> page_commands(const std::string& page) {
  std::vector<std::string> commands;
  std::string command;
  bool continued = false;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find('\n', start);
    if (end == std::string::npos) end = page.size();
    std::string line = page.substr(start, end - start);
    start = end + 1;
    if (!continued && !line.starts_with("    build/bin/pellix ")) continue;
    continued = !line.empty() && line.back() == '\\';
    if (continued) line.pop_back();
    command += line + " ";
    if (!continued) {
      commands.push_back(" " + one_line(command) + " ");
      command.clear();
    }
  }
  return commands;
}

void expect_effect(const std::string& without_file, const std::string& with_file, const Case& c) {
  const std::vector<std::string> before = written_titles(without_file);
  const std::vector<std::string> after = written_titles(with_file);
  ASSERT_FALSE(before.empty());
  for (const std::string& title : c.gone)
    EXPECT_TRUE(holds(before, title)) << "not written without the file: " << title;
  for (const std::string& title : c.added) EXPECT_FALSE(holds(before, title)) << "written without the file: " << title;
  EXPECT_EQ(sorted(after), expected_titles(before, c));
  for (const Mark& mark : c.marks) {
    EXPECT_EQ(title_element(without_file, mark.title).find(mark.attribute), std::string::npos)
        << mark.title << " carries " << mark.attribute << " without the file";
    EXPECT_NE(title_element(with_file, mark.title).find(mark.attribute), std::string::npos)
        << mark.title << " lacks " << mark.attribute;
  }
}

}  // namespace

TEST(DocsExamples, EachExampleFileChangesTheSampleAsThePageSays) {
  TempDir dir;
  SampleProgram program(dir.path());
  for (const Case& c : CASES) {
    SCOPED_TRACE(case_name(c));
    const fs::path example = docs_dir() / "examples" / c.kind / SYSTEM_FILE;
    ASSERT_TRUE(fs::is_regular_file(example)) << example;
    const std::string without_file = program.run(c.options);

    std::vector<std::string> with_option = c.options;
    with_option.insert(with_option.end(), {c.option, example.string()});
    {
      SCOPED_TRACE("given by " + c.option);
      expect_effect(without_file, program.run(with_option), c);
    }

    const fs::path placed = program.folder() / c.kind / SYSTEM_FILE;
    fs::create_directories(placed.parent_path());
    fs::copy_file(example, placed);
    {
      SCOPED_TRACE("found in " + c.kind + "/ beside the program");
      expect_effect(without_file, program.run(c.options), c);
    }
    fs::remove_all(placed.parent_path());
  }
}

TEST(DocsExamples, ThePageShowsEachExampleAndItsCommand) {
  const std::string page = read_file(docs_dir() / "data-files.md");
  const std::string page_line = one_line(page);
  const std::vector<std::string> commands = page_commands(page);
  for (const Case& c : CASES) {
    SCOPED_TRACE(case_name(c));
    const std::string example = read_file(docs_dir() / "examples" / c.kind / SYSTEM_FILE);
    EXPECT_NE(page.find("```json\n" + example + "```\n"), std::string::npos) << "the page does not show " << c.kind;
    std::string options;
    for (const std::string& option : c.options) options += " " + option;
    if (c.command_on_page) {
      const std::string file = " " + c.option + " \"docs/examples/" + c.kind + "/" + SYSTEM_FILE + "\" ";
      const bool shown = std::any_of(commands.begin(), commands.end(), [&](const std::string& command) {
        return command.find(file) != std::string::npos && command.find(options + " ") != std::string::npos;
      });
      EXPECT_TRUE(shown) << "no command of the page runs" << file << "with" << options;
    } else {
      EXPECT_NE(page_line.find("`" + options.substr(1) + "`"), std::string::npos) << options;
    }
    for (const std::string& title : c.gone) EXPECT_NE(page_line.find("‘" + title + "’"), std::string::npos) << title;
    for (const std::string& title : c.added) EXPECT_NE(page_line.find("‘" + title + "’"), std::string::npos) << title;
    for (const Mark& mark : c.marks) EXPECT_NE(page_line.find(mark.attribute), std::string::npos) << mark.attribute;
  }
}

TEST(DocsExamples, ThePagesCommandsWriteOutsideTheSourceTree) {
  // The commands run from the top of the source tree: an output folder named relative to it, or
  // none (the working folder), would leave new DATs among the sources.
  for (const fs::path& page : {docs_dir() / "data-files.md", test_support::source_dir() / "README.md"}) {
    SCOPED_TRACE(page.filename().string());
    const std::vector<std::string> commands = page_commands(read_file(page));
    ASSERT_FALSE(commands.empty());
    for (const std::string& command : commands) {
      if (command.find(" -h ") != std::string::npos) continue;
      const std::size_t option = command.find(" --output ");
      ASSERT_NE(option, std::string::npos) << "writes into the working folder:" << command;
      const std::string folder = command.substr(option + 10, command.find(' ', option + 10) - option - 10);
      EXPECT_TRUE(folder.starts_with("/") || folder.starts_with("~/"))
          << folder << " is in the source tree:" << command;
    }
  }
}
