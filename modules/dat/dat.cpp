/*
 * Turns a header record into rows of text and lets a reader at a prompt look at them one by one.
 * The rows are built once, before the first prompt, and both the table and the lookup by name work
 * from that same list. The table shortens long values only in its own copies, so a lookup can
 * still print the full text. The loop ends at "q" or when the input runs out.
 */
#include "modules/dat/dat.hpp"

#include <algorithm>
#include <istream>
#include <string_view>

#include "modules/base/console.hpp"
#include "modules/base/text.hpp"

namespace {

// One field of the debugging view: its name, its value through format_value, and the name of
// its value's type.
struct ViewRow {
  std::string_view field;
  std::string value;
  // Views a string literal, as the field name does, so a row stays valid however long it is kept.
  std::string_view type_name;
};

template <class T>
ViewRow view_row(std::string_view field, const T& value) {
  std::string_view type_name = "str";
  // T must match exactly: a field of another type, such as a number, would be labelled "str" until
  // it gets a line here.
  if constexpr (std::is_same_v<T, bool>) type_name = "bool";
  if constexpr (std::is_same_v<T, std::vector<std::string>>) type_name = "list";
  return {field, format_value(value), type_name};
}

// The fields in name order.
std::vector<ViewRow> view_rows(const Dat& dat) {
  // Nothing sorts these or finds new fields: a field added to Dat shows up only once it has a row
  // here, in its place by name.
  return {view_row("author", dat.author),
          view_row("clrmamepro_category", dat.clrmamepro_category),
          view_row("comment", dat.comment),
          view_row("dat_manager_directives", dat.dat_manager_directives),
          view_row("datafile_tag", dat.datafile_tag),
          view_row("description", dat.description),
          view_row("end", dat.end),
          view_row("homepage", dat.homepage),
          view_row("is_clrmamepro", dat.is_clrmamepro),
          view_row("name", dat.name),
          view_row("numbered", dat.numbered),
          view_row("original_header", dat.original_header),
          view_row("output_filename", dat.output_filename),
          view_row("pellix", dat.pellix),
          view_row("search_name", dat.search_name),
          view_row("url", dat.url),
          view_row("version", dat.version)};
}

std::string pad(const std::string& cell, std::size_t width) {
  std::size_t length = Text::length(cell);
  // A cell is never cut. The test also keeps the unsigned subtraction from wrapping.
  return length >= width ? cell : cell + std::string(width - length, ' ');
}

void print_table(const std::vector<ViewRow>& rows) {
  std::vector<std::pair<std::string, std::string>> cells;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string label = std::string(i + 1 == rows.size() ? "  └ ." : "  ├ .") + std::string(rows[i].field) + ":";
    // A value of exactly 80 is still shown whole; at 81 a list becomes "(...) list".
    std::string value =
        Text::length(rows[i].value) > 80 ? format_value("(...) " + std::string(rows[i].type_name)) : rows[i].value;
    cells.emplace_back(std::move(label), std::move(value));
  }
  std::size_t longest = 0;
  for (const auto& [label, value] : cells) longest = std::max({longest, Text::length(label), Text::length(value)});
  // A longest cell of 60 gives columns of 40, and a cell of 50 then keeps its full length. At 20
  // or less the width is 0, as the unsigned difference would wrap.
  std::size_t width = longest > 20 ? longest - 20 : 0;
  std::string table = "\n  ○ Dat object";
  for (const auto& [label, value] : cells) table += "\n" + pad(label, width) + pad(value, width);
  eprint(table, {.wrap = false});
}

}  // namespace

std::string debug_view(const Dat& dat, std::istream& in) {
  const std::vector<ViewRow> rows = view_rows(dat);
  print_table(rows);
  std::string key;
  while (true) {
    eprint("\nEnter a dictionary key to expand (e.g. tags_disc_rename), q to continue, or hit enter to list: ",
           {.indent = 0, .end = "", .flush = true});
    // The read is tested first, so a failed read ends the loop instead of repeating the prompt
    // forever.
    if (!std::getline(in, key) || key == "q") break;
    if (key.empty()) {
      print_table(rows);
      continue;
    }
    // The match is exact and case-sensitive: "Name" does not find "name".
    auto row = std::find_if(rows.begin(), rows.end(), [&](const ViewRow& r) { return r.field == key; });
    if (row == rows.end()) {
      eprint("\nUnknown key \"" + key + "\".", {.wrap = false});
    } else {
      eprint();
      eprint(row->value, {.wrap = false});
    }
  }
  return {};
}
