#pragma once
// Shared pieces of the tie-break tests: a settings record with implied languages and user
// orders, title records built from names through the real record constructor, and helpers that
// run a step over a set in both creation orders.

#include <algorithm>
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

namespace tie_break_test {

using Strings = std::vector<std::string>;

// The title-test settings plus the program data's language filter and implied languages and a
// user language and region order.
inline Config make_config() {
  Config config = title_test::make_config();
  title_test::imply_languages(config, {{"USA", "En(?:-US|-GB)?"},
                                       {"Europe", "En(?:-US|-GB)?"},
                                       {"UK", "En(?:-US|-GB)?"},
                                       {"Japan", "Ja"},
                                       {"France", "Fr(?:-CA)?"},
                                       {"Germany", "De"},
                                       {"Italy", "It"},
                                       {"Spain", "Es(?:-XL)?"},
                                       {"Korea", "Ko"},
                                       {"China", "Zh(?:-Hans|-Hant)?"},
                                       {"Taiwan", "Zh(?:-Hans|-Hant)?"},
                                       {"Brazil", "Pt(?:-BR|-PT)?"}});
  config.region_order_user = {"USA", "Europe", "World", "Japan", "Germany", "France"};
  config.language_order_user = {"En(?:-US|-GB)?", "Ja", "Fr(?:-CA)?", "De"};
  config.region_order_languages_user = {"En(?:-US|-GB)?", "Ja", "De", "Fr(?:-CA)?"};
  // Edition tags are ignored in short names, as the program data's edition lists are.
  config.tags_budget_editions = {{"(Greatest Hits)", "string"}, {R"(\((?:[A-Z][\w'&.-]* )+[Tt]he Best\))", "regex"}};
  config.tags_promote_editions = {{"(Collector's Edition)", "string"}};
  config.tags_demote_editions = {{"(Rental)", "string"}};
  title_test::ignore_edition_tags(config);
  return config;
}

// A title record built from a name by the real constructor (one file, no metadata).
using title_test::title;

// Builds the titles of `names` in the given order of creation.
inline std::vector<DatNodePtr> titles(const Config& config, const Strings& names) {
  std::vector<DatNodePtr> made;
  for (const std::string& name : names) made.push_back(title(config, name));
  return made;
}

// The full names of a set, in creation order.
using title_test::names_of;

// The full names, sorted (for comparing results of runs in different creation orders).
inline Strings sorted(Strings names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `step` on a set of the records made by `make` (called once per run), first in the
// order given, then with creation order reversed; returns the sorted survivors of each run.
// `make` gets the creation order to use as a list of indexes into its own names.
using MakeTitles = std::function<std::vector<DatNodePtr>(const std::vector<std::size_t>& order)>;
using Step = std::function<void(TitleSet&)>;

inline std::pair<Strings, Strings> survivors_both_orders(std::size_t count, const MakeTitles& make, const Step& step) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  auto run = [&](const std::vector<std::size_t>& creation) {
    const std::vector<DatNodePtr> made = make(creation);
    TitleSet set(made.begin(), made.end());
    step(set);
    return sorted(names_of(set));
  };
  Strings forward = run(order);
  std::reverse(order.begin(), order.end());
  Strings backward = run(order);
  return {std::move(forward), std::move(backward)};
}

// The same for records built from names: each run builds the titles afresh in that order,
// then `adjust` may set fields the name does not give (flags, priorities).
using Adjust = std::function<void(DatNode&)>;

inline std::pair<Strings, Strings> survivors_both_orders(const Config& config, const Strings& names, const Step& step,
                                                         const Adjust& adjust = {}) {
  return survivors_both_orders(
      names.size(),
      [&](const std::vector<std::size_t>& order) {
        std::vector<DatNodePtr> made(names.size());
        for (std::size_t index : order) {
          made[index] = title(config, names[index]);
          if (adjust) adjust(*made[index]);
        }
        return made;
      },
      step);
}

// Captures standard error (without console codes) and feeds standard input empty lines while
// it lives, so traces can be read and their pauses return at once.
using ConsoleCapture = test_support::PlainConsoleCapture;

}  // namespace tie_break_test
