/*
 * Turns the kept titles and the sets of removed ones into the text of the report. get_report_data
 * first sorts the kept titles into parents with their clones and titles without any. report_text
 * then writes the legend, an index and the sections, passing one string through the helpers, which
 * append to it. The index and the sections test the same sets for emptiness in the same order, so
 * a change to one must be made in the other as well.
 */
#include "modules/report.hpp"
#include "modules/catalogues.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modules/base/text.hpp"

namespace {

// One removal section of the report that no title kind has: its heading, its Removes set and
// its sentence.
struct RemovalSection {
  // The heading serves both the index and the section itself, so a search for the index line finds
  // the section. The member pointer lets one constant array serve whichever Removes object is
  // reported.
  const char* heading;
  TitleSet Removes::*set;
  const char* sentence;
};

// The removal sections after those of the title kinds, in report order: global excludes come
// before system excludes here.
constexpr RemovalSection OTHER_REMOVAL_SECTIONS[] = {
    {"CLONE LIST REMOVES", &Removes::clone_list_ignores,
     "These titles were force removed because they were set to be ignored in the clone list."},
    {"LANGUAGE REMOVES", &Removes::language_removes,
     "These titles were removed because the user excluded one or more languages."},
    {"REGION REMOVES", &Removes::region_removes,
     "These titles were removed because the user excluded one or more regions."},
    {"GLOBAL EXCLUDES", &Removes::global_excludes,
     "These titles were removed because they matched the user's global excludes."},
    {"SYSTEM EXCLUDES", &Removes::system_excludes,
     "These titles were removed because they matched the user's system excludes."},
    {"GLOBAL POST FILTER REMOVES", &Removes::global_filter_removes,
     "These titles were removed because they matched the user's global post filters."},
    {"SYSTEM POST FILTER REMOVES", &Removes::system_filter_removes,
     "These titles were removed because they matched the user's system post filters."},
};

// The Removes set of a title kind, named after its category.
const TitleSet& kind_removes(const Removes& removed_titles, const TitleKind& kind) {
  // The result of category() is dereferenced without a test, so the kind's category must name a
  // set that Removes has.
  return *removed_titles.category(kind.category);
}

// The heading of a title kind's section: its word in upper case, then " REMOVES".
std::string kind_heading(std::string_view word) { return Text::upper(word) + " REMOVES"; }

// The underline has one "=" per byte of the heading: "GLOBAL EXCLUDES" gets 15.
void heading_lines(std::string& text, std::string_view heading) {
  text += "\n";
  text += heading;
  text += "\n" + std::string(heading.size(), '=') + "\n";
}

// The sentence, an empty line, and "- " + full name per title, sorted.
void removal_lines(std::string& text, std::string_view sentence, const TitleSet& titles) {
  text += sentence;
  text += "\n\n";
  // Sorting pointers avoids copying the names, which stay in place because `titles` holds their
  // records.
  std::vector<const std::string*> names;
  names.reserve(titles.size());
  for (const DatNodePtr& title : titles) names.push_back(&title->full_name);
  // The comparison goes byte by byte, so "Zoo" comes before "apple". It uses the names as stored,
  // before line breaks are replaced.
  std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  for (const std::string* name : names) text += "- " + Text::single_line(*name) + "\n";
}

void removal_section(std::string& text, std::string_view heading, std::string_view sentence, const TitleSet& titles) {
  // Keeps a heading from standing over an empty list.
  if (titles.empty()) return;
  heading_lines(text, heading);
  removal_lines(text, sentence, titles);
}

}  // namespace

// Works in two passes over the groups. The first builds the clone lists, and the second collects
// the titles that the first gave no place.
ReportData get_report_data(const TitleGroups& processed_titles, const Config&, const Dat& input_dat) {
  const bool numbered = input_dat.numbered;
  ReportData report;
  std::unordered_set<std::string> clone_names;
  // A title that is a parent in one group and a clone in another is written as the parent.
  const std::unordered_set<std::string> parents = parent_names(processed_titles);
  for (const auto& [key, titles] : processed_titles) {
    for (const DatNodePtr& title : titles) {
      if (title->cloneof.empty() || parents.contains(title->full_name)) continue;
      // The entry is made before the clone is known to be new. If C names A in one group and B in
      // a later one, A lists C and B stands there with no clones.
      std::set<std::string>& clones = report.title_names_with_clones[title->cloneof];
      const std::string& name = written_name(*title, numbered);
      // A clone is listed under the first parent that claims it.
      if (clone_names.insert(name).second) clones.insert(name);
    }
  }
  // This pass needs the finished results of the first: a clone may sit in a later group than its
  // parent, which would otherwise be listed as having none.
  for (const auto& [key, titles] : processed_titles) {
    for (const DatNodePtr& title : titles) {
      if (!title->cloneof.empty()) continue;
      if (report.title_names_with_clones.contains(written_name(*title, numbered))) continue;
      if (clone_names.contains(title->full_name)) continue;
      report.titles_without_clones.insert(title->full_name);
    }
  }
  return report;
}

// The same word makes the heading and the sentence, so they cannot differ. It is copied to a
// std::string because the sentence is joined with +.
void user_removes(std::string& report_text, std::string_view removes_type, const TitleSet& removes_list) {
  const std::string type(removes_type);
  removal_section(report_text, kind_heading(type),
                  "These titles were removed because the user excluded " + type + " titles.", removes_list);
}

std::string report_text(const ReportData& report, const Removes& removed_titles) {
  std::string text =
      "This file shows which titles have been kept in the output dat with a `+`,\n"
      "and which have been removed with a `-`. If the `-` is indented, then the\n"
      "title was removed because it was a clone of the previous title with a `+`.\n";

  // With nothing kept and nothing removed, the legend is the whole report, without an index.
  if (report.title_names_with_clones.empty() && report.titles_without_clones.empty() &&
      removed_titles.membership_count() == 0) {
    return text;
  }

  text += "\nSECTIONS\n========\nSearch for these section names to jump to that part of the file.\n\n";
  if (!report.title_names_with_clones.empty()) text += "* TITLES WITH CLONES\n";
  if (!report.titles_without_clones.empty()) text += "* TITLES WITHOUT CLONES\n";
  // The kinds come before the other removal sections, as they do in the text below.
  for (const TitleKind& kind : TITLE_KINDS)
    if (!kind_removes(removed_titles, kind).empty()) text += "* " + kind_heading(kind.report_word) + "\n";
  for (const RemovalSection& section : OTHER_REMOVAL_SECTIONS)
    if (!(removed_titles.*section.set).empty()) text += std::string("* ") + section.heading + "\n";
  text += "\n";

  if (!report.title_names_with_clones.empty()) {
    heading_lines(text, "TITLES WITH CLONES");
    text += "\n";
    for (const auto& [parent, clones] : report.title_names_with_clones) {
      text += "+ " + Text::single_line(parent) + "\n";
      // The clones are a std::set, so they come out sorted and without duplicates. The two spaces
      // before "-" are the indent by which the legend tells clones from other removals.
      for (const std::string& clone : clones) text += "  - " + Text::single_line(clone) + "\n";
    }
  }
  if (!report.titles_without_clones.empty()) {
    heading_lines(text, "TITLES WITHOUT CLONES");
    text += "\n";
    for (const std::string& name : report.titles_without_clones) text += "+ " + Text::single_line(name) + "\n";
  }
  // Kinds with an empty set are passed too; removal_section drops them, as it does in the loop
  // below.
  for (const TitleKind& kind : TITLE_KINDS) user_removes(text, kind.report_word, kind_removes(removed_titles, kind));
  for (const RemovalSection& section : OTHER_REMOVAL_SECTIONS) {
    removal_section(text, section.heading, section.sentence, removed_titles.*section.set);
  }
  return text;
}
