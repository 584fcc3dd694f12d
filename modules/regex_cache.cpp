#include "modules/regex_cache.hpp"

#include <mutex>
#include <utility>

#include "modules/base/bounded_cache.hpp"
#include "modules/base/console.hpp"
#include "modules/base/per_thread.hpp"

namespace {

// One thread's copy of the entries it has looked up, for the cache it used last (its owner).
// Bounded, so that a cache of countless texts does not grow a second copy in every thread; and
// dropped on every thread when a DAT's run ends, letting go of the patterns of caches that went
// with the DAT (its clone list's).
constexpr std::size_t MOST_FRONT_ENTRIES = 4096;
struct Front {
  BoundedCache<std::unordered_map<std::string, std::shared_ptr<const Pattern>>> entries{MOST_FRONT_ENTRIES};
};

PerThread<Front> front([](Front& front) { front.entries.clear(); });

}  // namespace

std::atomic<std::uint64_t> RegexCache::next_id_{1};

RegexCache::RegexCache(std::string origin) : id_(next_id_.fetch_add(1)), origin_(std::move(origin)) {}

RegexCache& RegexCache::program_data() {
  static RegexCache cache("the program data");
  return cache;
}

const Pattern* RegexCache::get(const std::string& expression) { return entry(expression).get(); }

std::shared_ptr<const Pattern> RegexCache::get_shared(const std::string& expression) { return entry(expression); }

const std::shared_ptr<const Pattern>& RegexCache::entry(const std::string& expression) {
  auto& entries = front.get().entries;
  entries.serve(id_);
  if (const auto* found = entries.find(expression)) return found->second;
  return entries.add(expression, lookup(expression)).second;
}

std::shared_ptr<const Pattern> RegexCache::lookup(const std::string& expression) {
  {
    std::shared_lock lock(mutex_);
    auto found = patterns_.find(expression);
    if (found != patterns_.end()) return found->second;
  }
  // Compiled outside the lock, so that other threads' lookups do not wait for it. When two
  // threads compile the same text at once, the first one's entry stands and only it warns.
  std::shared_ptr<const Pattern> pattern;
  try {
    pattern = std::make_shared<const Pattern>(expression);
  } catch (const RegexError&) {
  }
  {
    std::unique_lock lock(mutex_);
    const auto [found, added] = patterns_.emplace(expression, pattern);
    if (!added) return found->second;
  }
  if (!pattern) {
    eprint("• The following regex in " + origin_ + " is invalid and will be skipped:\n", "warning");
    eprint("  • " + expression, "warning");
    eprint(Font::end);
  }
  return pattern;
}
