#pragma once
// The titles of a CLRMamePro DAT file, read line by line.

#include <filesystem>
#include <vector>

#include "modules/dat/dat.hpp"
#include "modules/dat/title_data.hpp"
#include "modules/dat/xml_stream.hpp"

// The titles of a CLRMamePro DAT, in file order; each gets input_dat.clrmamepro_category as its
// category when that is not empty. Files without a name are dropped, and so are blocks without
// a name or a file. Text that XML cannot hold is cleaned (Text::clean_xml) and a warning lists
// the titles it was in. Raises DatFileError, and DatReadError when the file ends before its
// header or a block that opens a title or another block is closed.
std::vector<TitleData> get_clrmamepro_titles(const std::filesystem::path& dat_file, const Dat& input_dat);

// Hands the titles of a CLRMamePro DAT to `sink` as each one is read, in file order, with the
// rules of get_clrmamepro_titles. An exception from `sink` stops the reading and passes on.
void read_clrmamepro_titles(const std::filesystem::path& dat_file, const Dat& input_dat, const TitleSink& sink);
