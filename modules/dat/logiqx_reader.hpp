#pragma once
// The titles of a Logiqx DAT file: read straight from the push parser's events, and handed over
// to a reading through a tree node for each title where the markup is one real DATs do not have.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "modules/dat/title_data.hpp"
#include "modules/dat/xml_stream.hpp"

// The file record of one Logiqx `rom` or `disk` element, with `type` set to `file_type`.
FileDetails get_logiqx_file_details(const xmlNode* child, std::string_view file_type);

// Hands the titles of a Logiqx DAT to `sink` as each one is read, in document order, with the
// rules of get_logiqx_titles (the warning about cleaned titles comes after the last one). An
// exception from `sink` stops the reading and passes on.
void read_logiqx_titles(const std::filesystem::path& dat_file, const std::vector<std::string>& tag_names,
                        const TitleSink& sink);

// Hands the titles of a Logiqx DAT to `sink` as read_logiqx_titles does, through a tree node for
// each title element (fast_xml_iter). read_logiqx_titles reads most files straight from the
// parser's events and falls back on this reading for structures real DATs do not have.
void read_logiqx_titles_through_tree(const std::filesystem::path& dat_file, const std::vector<std::string>& tag_names,
                                     const TitleSink& sink);

// The titles of a Logiqx DAT, in document order, read from the elements named in `tag_names`
// (the loader passes "game" and "machine"). Titles without a name or without a file that has a
// name and a digest are dropped. Text that XML cannot hold is cleaned (Text::clean_xml) and a
// warning lists the titles it was in. Raises DatFileError and DatReadError.
std::vector<TitleData> get_logiqx_titles(const std::filesystem::path& dat_file,
                                         const std::vector<std::string>& tag_names);
