#pragma once
// Expressions that the program data and the clone lists supply, compiled once per text.
//
// The one rule for such expressions: each text is compiled once per cache, case-sensitive; a
// text that does not compile is warned about once per cache, the first time it is looked up,
// and from then on matches nothing (the lookup gives null), so that the run goes on without it.
// Expressions that a run checks before it uses them (the user's overrides and filters, the
// trace) are not kept here.
//
// A cache may be used from any number of threads at the same time. Each thread keeps a front of
// the texts it has looked up in the cache it used last, so that a repeated lookup takes no lock
// and touches nothing that another thread writes: at most 4,096 texts (a BoundedCache), dropped
// on every thread when a DAT's run ends.

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "modules/base/regex_engine.hpp"

class RegexCache {
 public:
  // An empty cache whose warnings say the expression stands in `origin` ("the program data").
  explicit RegexCache(std::string origin);
  RegexCache(const RegexCache&) = delete;
  RegexCache& operator=(const RegexCache&) = delete;

  // The cache of the program data's expressions (language code patterns, tag lists, version
  // ignores, DAT-file tags), which lives as long as the process.
  static RegexCache& program_data();

  // The compiled `expression`, or null when it does not compile. On the first lookup of such a
  // text it prints, at level "warning", "• The following regex in " + origin + " is invalid and
  // will be skipped:", a line break and "  • " + the text, then the console reset (Font::end).
  // The pattern lives as long as the cache.
  const Pattern* get(const std::string& expression);
  // The same lookup, as a shared handle that may outlive the cache.
  std::shared_ptr<const Pattern> get_shared(const std::string& expression);

 private:
  using Patterns = std::unordered_map<std::string, std::shared_ptr<const Pattern>>;

  // The shared table's entry for `expression`, compiled (and warned about) on its first lookup.
  std::shared_ptr<const Pattern> lookup(const std::string& expression);
  // The entry for `expression` in this thread's front (emptied first when it last served
  // another cache), taken from the shared table when the front lacks it.
  const std::shared_ptr<const Pattern>& entry(const std::string& expression);

  static std::atomic<std::uint64_t> next_id_;
  const std::uint64_t id_;
  const std::string origin_;
  std::shared_mutex mutex_;
  Patterns patterns_;
};
