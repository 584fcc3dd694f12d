#include "modules/dat/repeat_window.hpp"

#if defined(__GLIBCXX__) && defined(__x86_64__) && !defined(_GLIBCXX_DEBUG)
// same_title compares every field: a field added to TitleData must be compared too.
static_assert(sizeof(TitleData) == 216, "same_title must compare every field of TitleData");
#endif

bool same_title(const TitleData& a, const TitleData& b) {
  // The name first: it tells almost every pair apart at once.
  return a.name == b.name && a.files == b.files && a.description == b.description && a.tag_name == b.tag_name &&
         a.categories == b.categories && a.tag_attribs == b.tag_attribs &&
         a.unrecognized_children == b.unrecognized_children;
}
