#include "modules/dat/dat_header.hpp"

#include <algorithm>
#include <optional>

#include <libxml/HTMLparser.h>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/libxml_internals.hpp"
#include "modules/dat/xml_stream_internal.hpp"
#include "modules/regex_cache.hpp"
#include "modules/titletools.hpp"

namespace fs = std::filesystem;

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// ---------------------------------------------------------------------------------------------
// Scans that keep nothing of the file but what they look for

bool first_line_contains_any(const fs::path& path, const std::vector<std::string_view>& needles) {
  File file = open_file(path);
  std::size_t keep = 0;
  for (auto needle : needles) keep = std::max(keep, needle.size());
  std::string window;
  const std::unique_ptr<char[]> buffer = read_buffer();
  while (true) {
    std::size_t count = read_chunk(file.get(), buffer.get(), CHUNK_SIZE, path);
    if (count == 0) break;
    std::string_view chunk(buffer.get(), count);
    std::size_t line_end = chunk.find('\n');
    // The first line includes its line feed; nothing after it counts.
    window.append(chunk.substr(0, line_end == std::string_view::npos ? count : line_end + 1));
    for (auto needle : needles)
      if (window.find(needle) != std::string::npos) return true;
    if (line_end != std::string_view::npos) break;
    if (window.size() > keep) window.erase(0, window.size() - keep);
  }
  return false;
}

// The offset just past the first occurrence of `needle`, or npos; scans without keeping the file.
std::size_t offset_after(const fs::path& path, std::string_view needle) {
  File file = open_file(path);
  std::string window;
  std::size_t window_start = 0;
  const std::unique_ptr<char[]> buffer = read_buffer();
  while (true) {
    std::size_t count = read_chunk(file.get(), buffer.get(), CHUNK_SIZE, path);
    if (count == 0) return std::string::npos;
    window.append(buffer.get(), count);
    std::size_t found = window.find(needle);
    if (found != std::string::npos) return window_start + found + needle.size();
    std::size_t drop = window.size() - std::min(window.size(), needle.size() - 1);
    window.erase(0, drop);
    window_start += drop;
  }
}

std::string read_prefix(const fs::path& path, std::size_t size) {
  File file = open_file(path);
  std::string text(size, '\0');
  text.resize(read_chunk(file.get(), text.data(), size, path));
  return text;
}

// ---------------------------------------------------------------------------------------------
// Logiqx header

// The text of a header line, read leniently as one element: the HTML parser makes an element of
// it, which is serialised as HTML and read back with the lenient XML parser. Null when the line
// holds no single element (an end tag alone, plain text, several elements).
XmlDocument header_line_element(std::string_view line) {
  init_libxml();
  std::string_view start = line.substr(std::min(line.size(), line.find_first_not_of(" \t\r\n\f\v")));
  std::string opening(start.substr(0, 9));
  std::transform(opening.begin(), opening.end(), opening.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // A full HTML document is not an element of the header.
  if (opening.starts_with("<html") || opening.starts_with("<!doctype")) return {};

  htmlParserCtxtPtr context = htmlNewParserCtxt();
  if (!context) return {};
  LibxmlInternals::set_error_handler(context, silent_error);
  htmlDocPtr parsed = htmlCtxtReadMemory(
      context, line.data(), static_cast<int>(line.size()), nullptr, "UTF-8",
      HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_COMPACT);
  htmlFreeParserCtxt(context);
  XmlDocument html(parsed);
  if (!html) return {};
  xmlNode* root = xmlDocGetRootElement(html.get());
  if (!root) return {};

  xmlNode* body = nullptr;
  for (xmlNode* child = root->children; child; child = child->next) {
    if (name_is(child, "head")) return {};
    if (!body && name_is(child, "body")) body = child;
  }
  if (!body) return {};
  xmlNode* element = nullptr;
  for (xmlNode* child = body->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE) {
      if (!Text::strip(child->content ? as_chars(child->content) : "").empty()) return {};
    } else if (element || child->type != XML_ELEMENT_NODE) {
      return {};
    } else {
      element = child;
    }
  }
  if (!element) return {};
  return define_xml_parser().parse(serialise(html.get(), element, true));
}

std::string* header_field(Dat& dat, std::string_view name) {
  if (name == "url") return &dat.url;
  if (name == "name") return &dat.name;
  if (name == "author") return &dat.author;
  if (name == "pellix") return &dat.pellix;
  if (name == "comment") return &dat.comment;
  if (name == "version") return &dat.version;
  if (name == "homepage") return &dat.homepage;
  if (name == "description") return &dat.description;
  return nullptr;
}

bool is_dat_manager_directive(std::string_view name) {
  return name.find("clrmamepro") != std::string_view::npos || name.find("romcenter") != std::string_view::npos ||
         name.find("romvault") != std::string_view::npos;
}

// The prefixes that the datafile start tag `tag` declares.
OuterPrefixes declared_prefixes(const std::string& tag) {
  OuterPrefixes prefixes;
  XmlDocument document = define_xml_parser().parse(tag + "</datafile>");
  if (!document) return prefixes;
  for (const xmlNs* ns = xmlDocGetRootElement(document.get())->nsDef; ns; ns = ns->next)
    if (ns->prefix) prefixes.emplace(as_chars(ns->prefix));
  return prefixes;
}

// Reads the fields and directives of the header lines; `datafile_tag` is the datafile start tag
// that is written above the directives.
void read_logiqx_header_fields(Dat& dat, const std::string& datafile_tag) {
  std::optional<OuterPrefixes> outer;  // worked out at the first directive
  for (const std::string& line : dat.original_header) {
    XmlDocument document = header_line_element(Text::strip(line));
    if (!document) continue;
    xmlNode* element = xmlDocGetRootElement(document.get());
    std::string_view name = as_chars(element->name);
    if (is_dat_manager_directive(name)) {
      clean_namespaces(element);
      // The line is read alone: only the datafile tag's prefixes are bound where it is written.
      if (!outer) outer = declared_prefixes(datafile_tag);
      drop_unbound_prefixes(element, *outer);
      dat.dat_manager_directives.push_back(serialise(document.get(), element, true));
    } else if (std::string* field = header_field(dat, name); field && element->ns == nullptr) {
      *field = has_text(element) ? element_text(element) : "Unknown";
    }
  }
}

// `tag`, a datafile start tag as read, when it is well-formed; else the start tag that the
// lenient parser makes of it, with the attributes it could keep; empty when it makes none.
std::string well_formed_datafile_tag(const std::string& tag) {
  init_libxml();
  const std::string document = tag + "</datafile>";
  if (is_well_formed_xml(document)) return tag;
  XmlDocument lenient = define_xml_parser().parse(document);
  if (!lenient) return {};
  xmlNode* root = xmlDocGetRootElement(lenient.get());
  if (std::string_view(as_chars(root->name)) != "datafile") return {};
  // The tag is written as the output's root: a prefix bound to nothing would make it refused.
  drop_unbound_prefixes(root);
  std::string text = serialise(lenient.get(), root, false);
  // An element without content is written as "<datafile .../>".
  if (!text.ends_with("/>")) return {};
  text.replace(text.size() - 2, 2, ">");
  // What the lenient parser kept can still be refused (a namespace name that is no URI): such a
  // tag is not written at all.
  return is_well_formed_xml(text + "</datafile>") ? text : std::string();
}

// The datafile element's start tag as the file has it: from "<datafile" to its closing ">",
// across lines and past any ">" inside quotes, without whatever shares its lines (an XML
// declaration before it, the header after it). Empty when the file has none.
std::string read_datafile_tag(const fs::path& dat_file) {
  // A start tag longer than this is no start tag of a DAT.
  constexpr std::size_t LONGEST_TAG = 64 * 1024;
  TextLines lines(dat_file);
  std::string line;
  std::string tag;
  char quote = 0;
  while (lines.next(line)) {
    std::size_t i = 0;
    if (tag.empty()) {
      i = line.find("<datafile");
      if (i == std::string::npos) continue;
    } else {
      tag += '\n';
    }
    for (; i < line.size(); ++i) {
      const char c = line[i];
      tag += c;
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        Text::clean_xml_in_place(tag);
        return well_formed_datafile_tag(tag);
      }
    }
    if (tag.size() > LONGEST_TAG) break;
  }
  return {};
}

// Where the run of white space that ends at byte `end` of `text` (UTF-8) begins; white space is
// what the expression \s matches.
std::size_t space_run_start(std::string_view text, std::size_t end) {
  static const Pattern SPACE(R"(\s)");
  std::size_t start = end;
  while (start > 0) {
    std::size_t previous = start - 1;
    while (previous > 0 && (static_cast<unsigned char>(text[previous]) & 0xC0) == 0x80) --previous;
    if (!SPACE.full_match(text.substr(previous, start - previous))) break;
    start = previous;
  }
  return start;
}

// ---------------------------------------------------------------------------------------------
// CLRMamePro header

// Takes `entry`, a trimmed line of a CLRMamePro header, into its field of `dat` when it begins
// with a field's key: the rest of the line, without one pair of surrounding quotes.
void take_clrmamepro_field(const std::string& entry, Dat& dat) {
  auto take = [&](std::string_view key, std::string& field) {
    if (!entry.starts_with(key)) return false;
    field = replace_quotes(std::string_view(entry).substr(key.size()));
    return true;
  };
  take("author ", dat.author) || take("category ", dat.clrmamepro_category) || take("description ", dat.description) ||
      take("name ", dat.name) || take("version ", dat.version);
}

// The CLRMamePro header: the lines after "clrmamepro (" up to the first one that is exactly ")".
// The fields count only when the header closes.
void read_clrmamepro_header(const fs::path& dat_file, Dat& dat) {
  TextLines lines(dat_file);
  std::string line;
  if (!lines.next(line) || !Text::strip(line).starts_with("clrmamepro (")) return;
  Dat read = dat;
  bool cleaned = false;
  while (lines.next(line)) {
    cleaned = Text::clean_xml_in_place(line) || cleaned;
    const std::string entry = Text::strip(line);
    if (entry == ")") {
      dat = std::move(read);
      if (cleaned) warn_cleaned_header();
      return;
    }
    take_clrmamepro_field(entry, read);
  }
}

// ---------------------------------------------------------------------------------------------
// Name, version and search name

// True when `text` is, as a whole and case-sensitively, one of the reserved file names.
bool is_reserved_filename(const std::string& text, const std::vector<Pattern>& reserved) {
  return std::any_of(reserved.begin(), reserved.end(), [&](const Pattern& name) { return name.full_match(text); });
}

// Cleans the name and version the header gave (the creator's suffix, invalid and reserved file
// names) and works out the search name from them and the other fields.
void finish_header(Dat& dat, const Config& config) {
  static const Pattern PELLIX_SUFFIX(R"( \(Pellix.*?\))");
  dat.name = Text::replace_all(PELLIX_SUFFIX.remove(dat.name), "&amp;", "&");
  dat.name = TitleTools::replace_invalid_characters(dat.name, config, true);
  dat.version = TitleTools::replace_invalid_characters(dat.version, config, true);
  std::vector<Pattern> reserved;
  for (const std::string& name : config.reserved_filenames) reserved.emplace_back("^(?:" + name + ")$");
  if (is_reserved_filename(dat.name, reserved)) dat.name = "Unknown";
  if (is_reserved_filename(dat.version, reserved)) dat.version = "Unknown";
  dat.search_name = format_system_name(dat.name, config, dat.url, dat.homepage, dat.comment, dat.author);
  if (dat.datafile_tag.empty()) dat.datafile_tag = "<datafile>";
}

// get_dat_header, with the format message printed when `announce` is set.
Dat read_dat_header(const fs::path& dat_file, Dat input_dat, const Config& config, bool announce) {
  std::string first_line;
  {
    TextLines lines(dat_file);
    lines.next(first_line);
  }
  if (Text::strip(first_line) == "clrmamepro (") {
    input_dat.is_clrmamepro = true;
    if (announce) eprint("• Checking DAT file format... file is a CLRMAMEPro DAT file.", {.overwrite = true});
    read_clrmamepro_header(dat_file, input_dat);
  } else {
    input_dat.original_header = get_logiqx_header(dat_file);
    if (input_dat.original_header.empty()) {
      input_dat.end = true;
      return input_dat;
    }
    input_dat.datafile_tag = read_datafile_tag(dat_file);
    read_logiqx_header_fields(input_dat, input_dat.datafile_tag.empty() ? "<datafile>" : input_dat.datafile_tag);
  }
  finish_header(input_dat, config);
  return input_dat;
}

// ---------------------------------------------------------------------------------------------
// The header alone, for the window application's DAT list

// The bytes of a DAT file's header: through the first "</header>" (Logiqx) or through the
// first line that is ")" alone (CLRMamePro). Reading stops there, or at the end of the file.
struct HeaderBytes {
  enum class Kind { logiqx, clrmamepro, other } kind = Kind::other;
  std::string text;
};

HeaderBytes read_header_bytes(const fs::path& path) {
  File file = open_file(path);
  HeaderBytes header;
  std::string& text = header.text;
  // Each search goes on where the last one ended, so a long line is read through once.
  std::size_t line_end;
  std::size_t searched = 0;
  while ((line_end = text.find('\n', searched)) == std::string::npos) {
    searched = text.size();
    if (!append_chunk(file.get(), text, path)) break;
  }
  const std::string_view first_line =
      std::string_view(text).substr(0, line_end == std::string::npos ? text.size() : line_end + 1);
  if (contains(first_line, "<?xml version") || contains(first_line, "<!DOCTYPE datafile")) {
    header.kind = HeaderBytes::Kind::logiqx;
    constexpr std::string_view MARKER = "</header>";
    std::size_t searched = 0;
    while (true) {
      const std::size_t found = text.find(MARKER, searched);
      if (found != std::string::npos) {
        text.resize(found + MARKER.size());
        break;
      }
      searched = text.size() >= MARKER.size() ? text.size() - MARKER.size() + 1 : 0;
      if (!append_chunk(file.get(), text, path)) break;
    }
  } else if (contains(first_line, "clrmamepro")) {
    header.kind = HeaderBytes::Kind::clrmamepro;
    // The header closes at the first line after the opening one that, trimmed, is ")".
    std::size_t start = first_line.size();
    std::size_t searched = start;
    while (true) {
      std::size_t end = text.find_first_of("\r\n", searched);
      if (end == std::string::npos) {
        searched = text.size();
        if (!append_chunk(file.get(), text, path)) break;
        continue;
      }
      if (Text::strip(std::string_view(text).substr(start, end - start)) == ")") {
        text.resize(end);
        break;
      }
      start = searched = end + 1;
    }
  }
  return header;
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80           ? 1
                         : (byte >> 5) == 0x6  ? 2
                         : (byte >> 4) == 0xE  ? 3
                         : (byte >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t code = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The search name of a CLRMamePro header whose first line get_dat_header does not take: its
// fields from the lines after the first, as far as `header` goes.
std::string wider_clrmamepro_search_name(const std::string& header, const Config& config) {
  Dat dat;
  bool first = true;
  for (std::string line : Text::split(Text::replace_all(Text::replace_all(header, "\r\n", "\n"), "\r", "\n"), "\n")) {
    if (first) {
      first = false;
      continue;
    }
    take_clrmamepro_field(Text::strip(line), dat);
  }
  finish_header(dat, config);
  return dat.search_name;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public operations

std::string replace_quotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"' && text.find('\n') == std::string_view::npos)
    return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

std::vector<std::string> get_logiqx_header(const fs::path& dat_file) {
  static const std::vector<std::string_view> LOGIQX_MARKS = {"<?xml version", "<!DOCTYPE datafile", "<datafile>\""};
  if (!first_line_contains_any(dat_file, LOGIQX_MARKS)) return {};
  std::size_t end = offset_after(dat_file, "</header>");
  if (end == std::string::npos) return {};
  std::string text = read_prefix(dat_file, end);
  if (Text::clean_xml_in_place(text)) warn_cleaned_header();

  // From the white space before "<header" to the white space before "</header": where the
  // expressions \s*?<header and \n*\s*?</header would first match, found without running them,
  // which a long run of white space would make take time that grows with its square.
  const std::size_t header_start = text.find("<header");
  const std::size_t header_end = text.find("</header");
  if (header_start != std::string::npos && header_end != std::string::npos) {
    const std::size_t start = space_run_start(text, header_start);
    const std::size_t end = space_run_start(text, header_end);
    text = start <= end ? text.substr(start, end - start) : std::string();
  }

  std::vector<std::string> lines;
  for (std::string piece : Text::split(text, "\n")) {
    std::replace(piece.begin(), piece.end(), '\r', '\n');
    if (piece.find('\n') == std::string::npos) piece += '\n';
    if (Text::strip(piece).empty()) continue;
    lines.push_back(std::move(piece));
  }
  if (!lines.empty()) lines.back().pop_back();

  auto header_line =
      std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return contains(line, "<header>"); });
  if (header_line == lines.end()) return {};
  return std::vector<std::string>(header_line + 1, lines.end());
}

Dat get_dat_header(const fs::path& dat_file, Dat input_dat, const Config& config, const UserInput* gui_input) {
  return read_dat_header(dat_file, std::move(input_dat), config, gui_input == nullptr);
}

std::string format_system_name(std::string_view original_name, const Config& config, std::string_view url,
                               std::string_view homepage, std::string_view comment, std::string_view author) {
  // The settings object refuses program data whose DAT-file tags make no valid expression, so
  // the pattern is there; a hand-made settings object without it keeps the name whole.
  const Pattern* tags = RegexCache::program_data().get(Config::dat_file_tag_pattern_text(config.dat_file_tags));
  std::string name = tags != nullptr ? tags->remove(original_name) : std::string(original_name);

  if (contains(url, "no-intro")) {
    name += " (No-Intro)";
  } else if (contains(url, "MAMERedump") || contains(author, "MAME Redump")) {
    name += " (MAME Redump)";
  } else if (contains(url, "redump") || contains(comment, "Redump.org ISOs converted") || contains(author, "Redump") ||
             contains(author, "redump")) {
    name += " (Redump)";
  } else if (contains(homepage, "TOSEC") || contains(url, "tosecdev.org")) {
    name += " (TOSEC)";
  }

  auto converted = [&](std::string_view system) {
    return contains(name, system) && (contains(name, "NKit GCZ") || contains(name, "NKit ISO") ||
                                      contains(name, "NKit RVZ") || contains(name, "NASOS"));
  };
  if (converted("GameCube")) name = "Nintendo - GameCube (Redump)";
  if (converted("Wii")) name = "Nintendo - Wii (Redump)";
  if (contains(name, "Wii U") && contains(name, "WUX")) name = "Nintendo - Wii U (Redump)";
  return name;
}

std::string header_system_name(const fs::path& dat_file, const Config& config) {
  const HeaderBytes header = read_header_bytes(dat_file);
  if (header.kind == HeaderBytes::Kind::other) return {};
  if (!valid_utf8(header.text)) throw DatFileError("the header is not valid UTF-8: '" + dat_file.string() + "'");
  // For every file the loader's own reading takes, that reading gives the name, so the two
  // always agree; beyond that only the wider CLRMamePro test is left.
  const Dat dat = read_dat_header(dat_file, Dat{}, config, false);
  if (!dat.end) return dat.search_name;
  if (header.kind == HeaderBytes::Kind::clrmamepro) return wider_clrmamepro_search_name(header.text, config);
  return {};
}
