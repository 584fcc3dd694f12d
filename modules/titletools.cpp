#include "modules/config/config.hpp"

#include <mutex>

struct TitlePatternCache {
  std::mutex mutex;
};

std::shared_ptr<TitlePatternCache> make_title_pattern_cache() { return std::make_shared<TitlePatternCache>(); }
