#pragma once
// DATs of many titles whose tokens and markup are laid out in every form the readers take, chosen
// at random for each title, with the titles they hold: for the tests that read them back whole,
// in pieces and through the writer.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mixed_forms {

struct File {
  std::string name;
  std::string size;
  std::string crc;
};

struct Title {
  std::string name;
  std::vector<File> files;
};

// A DAT's text and the titles it holds, in order.
struct Dat {
  std::string text;
  std::vector<Title> titles;
};

// The titles of a DAT of `count` titles, the same for both formats: names of several words, some
// of one word, some with an ampersand; one to three files each.
inline std::vector<Title> titles_of(std::size_t count, std::mt19937& random) {
  std::vector<Title> titles;
  const char* const regions[] = {"USA", "Europe", "Japan", "World"};
  for (std::size_t n = 0; n < count; ++n) {
    Title title;
    switch (random() % 4) {
      case 0: title.name = fmt::format("Single_{:05}", n); break;
      case 1: title.name = fmt::format("Cats & Dogs {:05} ({})", n, regions[random() % 4]); break;
      default: title.name = fmt::format("Title {:05} ({}) (Rev {})", n, regions[random() % 4], random() % 3); break;
    }
    const std::size_t files = 1 + random() % 3;
    for (std::size_t f = 0; f < files; ++f)
      title.files.push_back({fmt::format("file-{:05}-{}.bin", n, f), std::to_string(1 + random() % 100000),
                             fmt::format("{:08x}", static_cast<std::uint32_t>(random()))});
    titles.push_back(std::move(title));
  }
  return titles;
}

// One of `choices`, at random.
inline const char* pick(std::mt19937& random, const std::vector<const char*>& choices) {
  return choices[random() % choices.size()];
}

// A CLRMamePro DAT of `count` titles. With `file_closes_alone`, a file's ")" may stand on a line
// of its own, which leaves no piece of the body to end after it.
inline Dat clrmamepro(std::size_t count, std::uint32_t seed, bool file_closes_alone = true) {
  std::mt19937 random(seed);
  Dat dat;
  dat.titles = titles_of(count, random);
  const std::string end = random() % 2 ? "\r\n" : "\n";
  const auto lines = [&](std::string text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  std::string text = pick(random, {"clrmamepro (\n\tname \"Test - Mixed\"\n\tdescription \"Mixed\"\n)\n\n",
                                   "clrmamepro ( name \"Test - Mixed\" description \"Mixed\" )\n",
                                   "clrmamepro(\n\tname \"Test - Mixed\"\n\tdescription \"Mixed\" )\n",
                                   "clrmamepro\n(\nname\n\"Test - Mixed\"\ndescription\n\"Mixed\"\n)\n"});
  for (std::size_t n = 0; n < dat.titles.size(); ++n) {
    const Title& title = dat.titles[n];
    const bool one_line = random() % 5 == 0;
    const std::string gap = one_line ? " " : "\n\t";
    text += pick(random, {"game (", "game(", "game\t(", "game\n("});
    // A bare name takes the bare words after it in its line: none follow it there.
    const bool bare = !one_line && title.name.find(' ') == std::string::npos && random() % 2;
    text += gap + "name " + (bare ? title.name : "\"" + title.name + "\"");
    if (random() % 2) text += gap + "description \"" + title.name + "\"";
    if (random() % 7 == 0) text += gap + "year 1999 manufacturer ( a b )";
    for (const File& file : title.files) {
      const std::size_t form = random() % (file_closes_alone ? 5 : 4);
      const std::string name = random() % 3 == 0 ? "\"" + file.name + "\"" : file.name;
      switch (form) {
        case 0: text += gap + "rom ( name " + name + " size " + file.size + " crc " + file.crc + " )"; break;
        case 1: text += gap + "rom( name " + name + " size " + file.size + " crc " + file.crc + " )"; break;
        case 2: text += gap + "rom\t(name " + name + " crc " + file.crc + " size " + file.size + " )"; break;
        case 3:
          text += gap + "rom (" + gap + "\tname " + name + gap + "\tsize " + file.size + " crc " + file.crc + " )";
          break;
        default:
          text += gap + "rom (" + gap + "\tname " + name + gap + "\tsize " + file.size + gap + "\tcrc " + file.crc +
                  "\n\t)";
          break;
      }
    }
    // The block's ")" on a line of its own, at the end of its last entry's line, or before the
    // next block on that line.
    switch (random() % 4) {
      case 0: text += " )\n"; break;
      case 1: text += " ) "; break;
      default: text += "\n)\n"; break;
    }
    if (random() % 25 == 0) text += "resource ( name \"bios\" rom ( name bios.bin size 1 crc 00000001 ) )\n";
    if (random() % 3 == 0) text += "\n";
  }
  dat.text = lines(text);
  return dat;
}

// The text of `text` as a Logiqx attribute value.
inline std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '&' ? std::string("&amp;") : std::string(1, c);
  return out;
}

// A Logiqx DAT of `count` titles.
inline Dat logiqx(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  Dat dat;
  dat.titles = titles_of(count, random);
  const std::string end = random() % 2 ? "\r\n" : "\n";
  std::string text = "<?xml version=\"1.0\"?>\n";
  text += pick(random, {"<datafile>\n\t<header>\n\t\t<name>Test - Mixed</name>\n\t\t<description>Mixed</description>\n"
                        "\t</header>\n",
                        "<datafile><header><name>Test - Mixed</name><description>Mixed</description></header>\n",
                        "<datafile>\n\t<header id=\"h\">\n\t\t<name>Test - Mixed</name>\n\t</header>\n",
                        "<datafile xmlns=\"urn:mixed\">\n\t<header>\n\t\t<name>Test - Mixed</name>\n\t</header>\n"});
  for (const Title& title : dat.titles) {
    const bool one_line = random() % 4 == 0;
    const std::string gap = one_line ? "" : "\n\t\t";
    const char quote = random() % 4 == 0 ? '\'' : '"';
    const auto attribute = [&](const std::string& key, const std::string& value) {
      return " " + key + "=" + quote + escaped(value) + quote;
    };
    text += "\t<";
    const std::string tag = random() % 5 == 0 ? "machine" : "game";
    text += tag + (random() % 6 == 0 ? "\n\t\t" : "") + attribute("name", title.name);
    if (random() % 3 == 0) text += attribute("id", std::to_string(random() % 1000));
    text += ">";
    switch (random() % 3) {
      case 0: text += gap + "<description>" + escaped(title.name) + "</description>"; break;
      case 1: text += gap + "<description><![CDATA[" + title.name + "]]></description>"; break;
      default: break;
    }
    for (const File& file : title.files) {
      std::string attributes = attribute("name", file.name);
      if (random() % 2) {
        attributes += attribute("size", file.size) + attribute("crc", file.crc);
      } else {
        attributes += attribute("crc", file.crc) + attribute("size", file.size);
      }
      text += gap + "<rom" + attributes + (random() % 4 == 0 ? "></rom>" : "/>");
    }
    text += (one_line ? "" : "\n\t") + std::string("</") + tag + ">\n";
    if (random() % 20 == 0) text += "\t<!-- between titles -->\n";
  }
  text += "</datafile>\n";
  for (const char c : text) dat.text += c == '\n' ? end : std::string(1, c);
  return dat;
}

}  // namespace mixed_forms
