#pragma once
// Removes the titles that the exclusion switches and exclude overrides name.

#include <array>
#include <string_view>

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"

// One exclusion switch of the run options: the category it removes (the Removes set and the
// reason follow from it), whether the title's categories are tested, and the name of the
// pattern-table entry searched in the full name (empty for none; a tuple stands for each of
// its members).
struct ExclusionKind {
  bool UserInput::*option;
  std::string_view category;
  bool tests_category;
  std::string_view pattern_name;
};

// The category exclusions in the order in which they are tried (the MIA exclusion is apart).
inline constexpr std::array<ExclusionKind, 18> EXCLUSION_KINDS = {{
    {&UserInput::no_add_ons, "Add-Ons", true, ""},
    {&UserInput::no_aftermarket, "Aftermarket", false, "aftermarket"},
    {&UserInput::no_applications, "Applications", true, "programs"},
    {&UserInput::no_audio, "Audio", true, ""},
    {&UserInput::no_bad_dumps, "Bad Dumps", false, "bad"},
    {&UserInput::no_bios, "BIOS", true, "bios"},
    {&UserInput::no_bonus_discs, "Bonus Discs", true, ""},
    {&UserInput::no_coverdiscs, "Coverdiscs", true, ""},
    {&UserInput::no_demos, "Demos", true, "demos"},
    {&UserInput::no_educational, "Educational", true, ""},
    {&UserInput::no_games, "Games", true, ""},
    {&UserInput::no_manuals, "Manuals", true, "manuals"},
    {&UserInput::no_multimedia, "Multimedia", true, "multimedia"},
    {&UserInput::no_pirate, "Pirate", true, "pirate"},
    {&UserInput::no_preproduction, "Preproduction", true, "preproduction"},
    {&UserInput::no_promotional, "Promotional", true, "promotional"},
    {&UserInput::no_unlicensed, "Unlicensed", true, "unlicensed"},
    {&UserInput::no_video, "Video", true, "video"},
}};

// Removes the titles that the exclusion switches that are on (by category, then by name
// pattern), the MIA exclusion and, unless overrides are off, the system and global exclude
// overrides name (a system or global include cancelling them as the lists say); a bracketed
// exclude also removes the rest of the matched title's group. Every removed title gets its
// `exclude_reason` and joins its Removes set; groups emptied here are deleted. Returns the
// groups.
TitleGroups excludes(TitleGroups processed_titles, Config& config, Removes& removed_titles);
