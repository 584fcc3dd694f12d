// pellix_gen_dat: writes large synthetic DAT files for benchmarks, with names in the style of
// the cartridge and disc preservation sets (regions, languages, revisions, betas, discs,
// editions). The same seed and title count always give the same titles, so a CLRMamePro file
// and its Logiqx twin hold exactly the same games.
//
//   pellix_gen_dat --titles N [--seed S] [--format logiqx|clrmamepro|both] [--system NAME]
//                  --output PATH
//
// With --format both, PATH names the CLRMamePro file and the Logiqx twin is written beside it
// with " (Logiqx)" before the extension.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

struct Options {
  std::size_t titles = 10000;
  std::uint64_t seed = 20261215;
  std::string format = "logiqx";
  std::string system = "Synthetic - Benchmark Console";
  std::string output;
};

// One ROM line of a title.
struct Rom {
  // Kept as plain text with no format's escaping, so each writer must turn it into its own syntax.
  std::string name;
  std::uint64_t size = 0;
  // All three digests are held in upper case, as write_clrmamepro prints them; write_logiqx lowers
  // them on output.
  std::string crc;
  std::string md5;
  std::string sha1;
};

// One title as both writers need it.
struct Title {
  std::string name;
  std::string category;
  std::vector<Rom> roms;
};

const std::vector<std::string_view> FIRST_WORDS = {
    "Super",    "Mega",   "Ultra", "Hyper",  "Grand",  "Little", "Big",    "Crystal", "Shadow", "Iron",
    "Golden",   "Silver", "Dark",  "Bright", "Royal",  "Wild",   "Silent", "Lost",    "Final",  "Eternal",
    "Galactic", "Cosmic", "Turbo", "Neo",    "Pocket", "Tiny",   "Mystic", "Savage",  "Brave",  "Lucky"};
const std::vector<std::string_view> SECOND_WORDS = {
    "Dragon", "Racer",  "Knight",  "Soccer", "Tennis",   "Pinball", "Puzzle", "Warrior", "Ninja", "Pilot",
    "Wizard", "Robot",  "Monster", "Golf",   "Baseball", "Fighter", "Hunter", "Quest",   "Kart",  "Party",
    "Island", "Castle", "Galaxy",  "Jungle", "Ocean",    "Tower",   "Forest", "Circuit", "Arena", "Legend"};
const std::vector<std::string_view> SUBTITLES = {
    "The Lost Kingdom",     "Return of the King",   "Revenge",        "Origins",    "Rising",  "Adventure",
    "World Tour",           "Championship Edition", "Deluxe",         "Gold",       "Legends", "Chronicles",
    "Battle for the Stars", "Secret of the Sea",    "Rescue Mission", "Night Shift"};
// Each suffix brings its own leading space, because unique_base appends it to the two words
// without a separator.
const std::vector<std::string_view> SEQUELS = {"", "", "", " II", " III", " 2", " 3", " 64", " Advance", " DX"};
const std::vector<std::string_view> REGIONS = {
    "USA",   "Europe", "Japan",       "USA, Europe", "World",     "Germany",    "France",
    "Spain", "Italy",  "Korea",       "Brazil",      "Australia", "Japan, USA", "Europe, Australia",
    "Asia",  "China",  "Netherlands", "Sweden",      "Canada",    "Taiwan"};
const std::vector<std::string_view> LANGUAGES = {"En,Fr,De", "En,Fr,De,Es,It",       "En,Ja", "En,Fr", "Fr,De",
                                                 "En,Es",    "En,Fr,De,Es,It,Nl,Sv", "Ja,En", "Zh,En"};
// add_game derives the category by searching the finished name for "(Demo)" and "(Beta", so
// changing the spelling of those entries here changes the categories too. Entries such as
// "(Proto)" or "(Kiosk)" stay in "Games".
const std::vector<std::string_view> EXTRAS = {"(Rev 1)",
                                              "(Rev 2)",
                                              "(Rev A)",
                                              "(v1.1)",
                                              "(v1.02)",
                                              "(Beta)",
                                              "(Beta 2)",
                                              "(Proto)",
                                              "(Demo)",
                                              "(Sample)",
                                              "(Kiosk)",
                                              "(Unl)",
                                              "(Virtual Console)",
                                              "(Limited Edition)",
                                              "(Collector's Edition)",
                                              "(Greatest Hits)",
                                              "(Platinum)",
                                              "(Alt)",
                                              "(Alt 2)",
                                              "(Aftermarket)",
                                              "(Pirate)",
                                              "(Promo)",
                                              "(Debug)",
                                              "(2003-05-12)"};

// Characters of hexadecimal digests, as the preservation sets print them in CLRMamePro files.
std::string hex_digits(std::mt19937_64& random, std::size_t count, bool upper) {
  static constexpr char LOWER[] = "0123456789abcdef";
  static constexpr char UPPER[] = "0123456789ABCDEF";
  std::string text(count, '0');
  // The low four bits of a draw give an index from 0 to 15, so a draw ending in 1011 gives 'B' or
  // 'b'. One draw is spent per character whatever the case, so `upper` doesn't shift the random
  // sequence.
  for (auto& c : text) c = (upper ? UPPER : LOWER)[random() & 15U];
  return text;
}

template <typename T>
const T& pick(std::mt19937_64& random, const std::vector<T>& values) {
  // The list must not be empty, since the remainder by zero is undefined. With the 30 first words,
  // a draw of 65 gives index 5, "Little". Each call spends one draw, so an added or removed pick
  // changes everything generated after it for the same seed.
  return values[random() % values.size()];
}

// A game name not used before: two words, perhaps a sequel number and a subtitle, with a
// running number only when the word combinations run out.
std::string unique_base(std::mt19937_64& random, std::unordered_set<std::string>& used) {
  for (int attempt = 0;; ++attempt) {
    std::string name = std::string(pick(random, FIRST_WORDS)) + " " + std::string(pick(random, SECOND_WORDS));
    name += pick(random, SEQUELS);
    if (random() % 3 == 0) name += " - " + std::string(pick(random, SUBTITLES));
    // Attempts count from 0, so after four clashes the fifth try adds the number of names used so
    // far, such as "Iron Golf 5000". The words are drawn afresh on each try.
    if (attempt > 3) name += " " + std::to_string(used.size());
    // The insert tests and records the name in one step; `second` is false when the name was
    // already there, and the loop tries again.
    if (used.insert(name).second) return name;
  }
}

// The versions of one game: releases in several regions, some with languages, revisions,
// pre-releases and editions; disc games get one title per disc.
void add_game(std::mt19937_64& random, std::unordered_set<std::string>& used, std::size_t wanted,
              std::vector<Title>& titles) {
  const std::string base = unique_base(random, used);
  const bool discs = random() % 6 == 0;
  // A disc game has 2 to 4 discs, the same number for each of its versions.
  const std::size_t disc_count = discs ? 2 + random() % 3 : 1;
  const std::size_t versions = 1 + random() % 6;
  // A set per game is enough: bases are unique and hold no parenthesis, while every tag starts
  // with " (", so titles of different games can't collide.
  std::unordered_set<std::string> names;
  // Both loops check the count, so generation may stop in the middle of a game or between its
  // discs, and the total never passes `wanted`.
  for (std::size_t v = 0; v < versions && titles.size() < wanted; ++v) {
    std::string tags = " (" + std::string(pick(random, REGIONS)) + ")";
    if (random() % 3 == 0) tags += " (" + std::string(pick(random, LANGUAGES)) + ")";
    // The first version never gets an extra, so each game starts with a plain release.
    if (v > 0 && random() % 2 == 0) tags += " " + std::string(pick(random, EXTRAS));
    // Drawn once per version, outside the disc loop, so that all discs of a version carry the
    // "[b]" mark or none does.
    const bool bad = random() % 20 == 0;
    for (std::size_t disc = 1; disc <= disc_count && titles.size() < wanted; ++disc) {
      std::string name = base + tags;
      if (discs) name += " (Disc " + std::to_string(disc) + ")";
      if (bad) name += " [b]";
      // Two versions can draw the same tags. Their discs would then all repeat, so the first clash
      // drops the whole version and the game ends up with fewer titles. The first title of a game
      // can't clash, so each call adds at least one and the loop in make_titles ends.
      if (!names.insert(name).second) break;
      Title title;
      title.name = name;
      // "(Beta" is searched without its closing parenthesis so that it matches both "(Beta)" and
      // "(Beta 2)".
      title.category = name.find("(Demo)") != std::string::npos  ? "Demos"
                       : name.find("(Beta") != std::string::npos ? "Preproduction"
                                                                 : "Games";
      const std::size_t rom_count = discs ? 1 + random() % 3 : 1;
      for (std::size_t r = 0; r < rom_count; ++r) {
        Rom rom;
        // More than one ROM occurs for discs alone, so tracks always end in ".bin": "... (Disc 1)
        // (Track 2).bin". A single file takes the title's name with ".bin" for a disc or ".rom"
        // otherwise.
        rom.name =
            rom_count == 1 ? name + (discs ? ".bin" : ".rom") : name + " (Track " + std::to_string(r + 1) + ").bin";
        // Disc tracks get 1,000,000 to 700,999,999 bytes. Other ROMs get a power of two, from 2^17
        // (131,072) to 2^24 (16,777,216).
        rom.size = discs ? 1000000 + random() % 700000000 : (std::uint64_t{1} << (17 + random() % 8));
        // The digests are random digits of the right length, not computed from any content. The
        // order of these draws is part of what a seed produces.
        rom.crc = hex_digits(random, 8, true);
        rom.md5 = hex_digits(random, 32, true);
        rom.sha1 = hex_digits(random, 40, true);
        title.roms.push_back(std::move(rom));
      }
      titles.push_back(std::move(title));
    }
  }
}

std::vector<Title> make_titles(const Options& options) {
  // One engine feeds every choice, and the title count decides only where generation stops. With
  // the same seed, a run for 100 titles therefore gives the first 100 of a run for 1000.
  std::mt19937_64 random(options.seed);
  std::unordered_set<std::string> used;
  std::vector<Title> titles;
  titles.reserve(options.titles);
  while (titles.size() < options.titles) add_game(random, used, options.titles, titles);
  return titles;
}

// Works character by character into a new string, so the '&' of an inserted entity isn't escaped
// again. "Collector's Edition" becomes "Collector&apos;s Edition".
std::string xml_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string lower(std::string text) {
  // Only A to F are changed, which is enough for hexadecimal digits. The text is a copy, so the
  // Rom keeps its upper case.
  for (auto& c : text) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  return text;
}

void write_logiqx(const Options& options, const std::vector<Title>& titles, std::ostream& out) {
  out << "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
         "\"http://www.logiqx.com/Dats/datafile.dtd\">\n<datafile>\n\t<header>\n"
      << "\t\t<name>" << xml_escaped(options.system) << "</name>\n"
      << "\t\t<description>" << xml_escaped(options.system) << "</description>\n"
      << "\t\t<version>20261215-000000</version>\n\t\t<author>pellix_gen_dat</author>\n\t</header>\n";
  for (const Title& title : titles) {
    const std::string name = xml_escaped(title.name);
    // The category needs no escaping because add_game sets it to one of three fixed words.
    out << "\t<game name=\"" << name << "\">\n\t\t<category>" << title.category << "</category>\n"
        << "\t\t<description>" << name << "</description>\n";
    for (const Rom& rom : title.roms) {
      out << "\t\t<rom name=\"" << xml_escaped(rom.name) << "\" size=\"" << rom.size << "\" crc=\"" << lower(rom.crc)
          << "\" md5=\"" << lower(rom.md5) << "\" sha1=\"" << lower(rom.sha1) << "\"/>\n";
    }
    out << "\t</game>\n";
  }
  out << "</datafile>\n";
}

void write_clrmamepro(const Options& options, const std::vector<Title>& titles, std::ostream& out) {
  out << "clrmamepro (\n\tname \"" << options.system << "\"\n\tdescription \"" << options.system
      << "\"\n\tversion \"20261215-000000\"\n\tauthor \"pellix_gen_dat\"\n)\n\n";
  for (const Title& title : titles) {
    // Names go between double quotes unescaped. This relies on the word lists holding no double
    // quote, so a new entry must not bring one in.
    out << "game (\n\tname \"" << title.name << "\"\n\tdescription \"" << title.name << "\"\n";
    for (const Rom& rom : title.roms) {
      out << "\trom ( name \"" << rom.name << "\" size " << rom.size << " crc " << rom.crc << " md5 " << rom.md5
          << " sha1 " << rom.sha1 << " )\n";
    }
    out << ")\n\n";
  }
}

bool write_file(const std::string& path, const Options& options, const std::vector<Title>& titles, bool logiqx) {
  // Binary mode keeps every "\n" as one byte on any platform; an existing file is replaced.
  std::ofstream out(path, std::ios::binary);
  if (!out) {
    std::cerr << "pellix_gen_dat: can't write " << path << "\n";
    return false;
  }
  if (logiqx) write_logiqx(options, titles, out);
  else write_clrmamepro(options, titles, out);
  // Closing comes before the check because buffered data may reach the disk only now, and a
  // failure then, such as a full disk, shows in the stream's state.
  out.close();
  if (!out) {
    std::cerr << "pellix_gen_dat: writing " << path << " failed\n";
    return false;
  }
  return true;
}

// "dir/name.dat" to "dir/name (Logiqx).dat".
std::string twin_path(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "out.d/games" has no extension and becomes
  // "out.d/games (Logiqx)".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + " (Logiqx)";
  return path.substr(0, dot) + " (Logiqx)" + path.substr(dot);
}

int usage() {
  std::cerr << "usage: pellix_gen_dat --titles N [--seed S] [--format logiqx|clrmamepro|both] "
               "[--system NAME] --output PATH\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option takes a value, so a last argument standing alone ends in the usage text,
    // whatever it is.
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--titles") options.titles = std::strtoull(value.c_str(), nullptr, 10);
    else if (arg == "--seed") options.seed = std::strtoull(value.c_str(), nullptr, 10);
    else if (arg == "--format") options.format = value;
    else if (arg == "--system") options.system = value;
    else if (arg == "--output") options.output = value;
    else return usage();
  }
  // strtoull gives 0 for text that doesn't start with a number, so "--titles abc" is refused here
  // as well.
  if (options.output.empty() || options.titles == 0) return usage();
  if (options.format != "logiqx" && options.format != "clrmamepro" && options.format != "both") return usage();

  // Built once and handed to both writers, which is what makes the twin files list the same games.
  const std::vector<Title> titles = make_titles(options);
  bool ok = true;
  if (options.format == "logiqx") ok = write_file(options.output, options, titles, true);
  if (options.format == "clrmamepro") ok = write_file(options.output, options, titles, false);
  if (options.format == "both") {
    // The twin is written only when the first file succeeded. If the twin fails, the CLRMamePro
    // file stays in place and the exit status is 1.
    ok = write_file(options.output, options, titles, false) &&
         write_file(twin_path(options.output), options, titles, true);
  }
  return ok ? 0 : 1;
}
