#pragma once
// Shared pieces of the 1G1R selection tests: a settings record with the program data's
// language filter, edition lists and user orders, title records built from names through the
// real record constructor, and a console capture for the traces.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console_capture.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/dat/title_data.hpp"
#include "test_support.hpp"
#include "title_test_config.hpp"

namespace selection_test {

using Strings = std::vector<std::string>;

// The title-test settings plus what the selection reads: the language filter and implied
// languages of the program data, a user region, language and video order, and the four
// edition lists (which, as in the program data, also count as ignored tags).
inline Config make_config() {
  Config config = title_test::make_config();
  title_test::imply_languages(config, {{"USA", "En(?:-US|-GB)?"},
                                       {"UK", "En(?:-US|-GB)?"},
                                       {"Australia", "En(?:-US|-GB)?"},
                                       {"Canada", "En(?:-US|-GB)?"},
                                       {"Japan", "Ja"},
                                       {"France", "Fr(?:-CA)?"},
                                       {"Germany", "De"},
                                       {"Italy", "It"},
                                       {"Spain", "Es(?:-XL)?"},
                                       {"Korea", "Ko"},
                                       {"China", "Zh(?:-Hans|-Hant)?"},
                                       {"Brazil", "Pt(?:-BR|-PT)?"}});
  config.region_order_user = {"USA", "Europe", "World", "Japan", "Germany", "France"};
  config.language_order_user = {"En(?:-US|-GB)?", "Ja", "Fr(?:-CA)?", "De"};
  config.region_order_languages_user = {"En(?:-US|-GB)?", "Ja", "De", "Fr(?:-CA)?"};
  config.video_order_user = {"MPAL", "NTSC", "PAL", "PAL 60Hz", "SECAM"};
  config.tags_budget_editions = {{"(Greatest Hits)", "string"},
                                 {"(Player's Choice)", "string"},
                                 {R"(\(PlayStation(?: \d)? the Best(?: for Family)?\))", "regex"}};
  config.tags_promote_editions = {{"(Collector's Edition)", "string"},
                                  {R"(\(Dual Shock (?:Edition|Ver\.)\))", "regex"}};
  config.tags_demote_editions = {{"(Rental)", "string"}, {"(Unlocked)", "string"}};
  config.tags_modern_editions = {{R"(\((?:[^()]*?, )?Switch Online(?:, [^()]*)?\))", "regex"},
                                 {"(Classic Mini)", "string"},
                                 {"(Arcade Archives)", "unknown-kind"}};
  title_test::ignore_edition_tags(config);
  return config;
}

// A title record built from a name by the real constructor (one file, no metadata).
using title_test::title;

// Captures standard error (without console codes) and feeds standard input empty lines while
// it lives, so traces can be read and their pauses return at once.
using ConsoleCapture = test_support::PlainConsoleCapture;

}  // namespace selection_test
