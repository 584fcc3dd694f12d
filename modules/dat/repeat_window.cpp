#include "modules/dat/repeat_window.hpp"

bool same_title(const TitleData& a, const TitleData& b) {
  // The name first: it tells almost every pair apart at once.
  return a.name == b.name && a.files == b.files && a.description == b.description && a.tag_name == b.tag_name &&
         a.categories == b.categories && a.tag_attribs == b.tag_attribs &&
         a.unrecognized_children == b.unrecognized_children;
}
