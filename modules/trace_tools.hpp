#pragma once
// Title tracing: whether a set of titles holds a traced title, and the numbered trace messages
// ("REF" and four digits) that the selection stages print for traced titles.

#include <string>
#include <string_view>
#include <vector>

#include "modules/dat/dat_node.hpp"

class TraceTools {
 public:
  // True when the lower-cased full name of at least one title holds a match of the lower-cased
  // trace pattern `trace_str`, searched case-insensitively. False for an empty set or an empty
  // pattern (tracing off). Compiles the pattern once per thread and pattern text.
  static bool trace_enable(const TitleSet& title_set, std::string_view trace_str);
  static bool trace_enable(const std::vector<DatNodePtr>& titles, std::string_view trace_str);

  // Prints one trace entry on standard error: with a code, the code and its message (filled from
  // `variable`) between empty lines; with titles, each distinct full name in code-point order on
  // a "• " line, then a pause; with `keep_remove`, the kept (variable[0]) and removed
  // (variable[1]) texts, then a pause.
  static void trace_title(std::string_view trace_reference, const std::vector<std::string>& variable = {},
                          const TitleSet& title_set = {}, bool keep_remove = false);
  static void trace_title(std::string_view trace_reference, const std::vector<std::string>& variable,
                          const std::vector<DatNodePtr>& titles, bool keep_remove = false);

  // The message text of `code` with its placeholders unfilled, or empty text for a code that has
  // none.
  static std::string_view message_template(std::string_view code);
  // The message of `code` with {0}, {1}, {2} (texts of `variable`, empty when not passed),
  // {all} (the whole list), {b}, {be}, {warning_bold} and {success_bold} filled in.
  static std::string format_message(std::string_view code, const std::vector<std::string>& variable);
  // The bracketed list form of `items`: "['a', 'b']", an item that holds a single quote and no
  // double quote in double quotes; backslashes, the quote used and control characters escaped.
  static std::string list_text(const std::vector<std::string>& items);
};
