#pragma once
// Tie-break: prefer the titles tagged with one video standard.

#include <string_view>

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// Keeps, as choose_string does, the title that holds each pattern of the table list named by
// `standard` with blanks turned into "_" ("mpal", "ntsc", "pal", "pal_60hz", "secam"; the caller
// passes the video-order entry in lower case). A title without any video tag beside a tagged twin
// holds the other standard of the pair: NTSC beside a PAL twin, PAL beside an NTSC twin. An entry
// naming no list changes nothing.
TitleSet& choose_video_standard(std::string_view standard, TitleSet& title_set, const Config& config,
                                bool report_on_match);
