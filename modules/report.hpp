#pragma once
// The report file's text, from the report pair and the removed titles. The snapshot
// (get_report_data) is declared in stats.hpp, the file's path (OutputNames::report_path) in
// output_names.hpp; WriteFiles::write_report (output.hpp) writes the file from these.

#include <string>
#include <string_view>

#include "modules/dat/dat.hpp"
#include "modules/dat/removes.hpp"
#include "modules/stats.hpp"

// Appends to `report_text` the section of one excluded category: its heading (`removes_type`
// upper-cased + " REMOVES"), the sentence naming `removes_type`, and "- " + full name for each
// title of `removes_list`, sorted. Adds nothing for an empty set.
void user_removes(std::string& report_text, std::string_view removes_type, const TitleSet& removes_list);

// The whole report text with "\n" line ends: the legend, then, when anything is listed, the
// index and every non-empty section in fixed order. Each title takes one line: a line break in
// a name is written as a space (Text::single_line).
std::string report_text(const ReportData& report, const Removes& removed_titles);
