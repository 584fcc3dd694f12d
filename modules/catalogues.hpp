#pragma once
// The catalogues of the run options record: the title kinds that the exclusion switches remove
// and the run options that the settings files keep as words. The command line, the settings
// files, the stages, the statistics, the report and the window all read them here.

#include <array>
#include <string>
#include <string_view>

#include "modules/user_input.hpp"

// One kind of title that an exclusion switch removes, with everything the program ties to it:
// the switch, its letter (on the command line, in the settings files' `exclude` entries and in
// output file names), the window's two check boxes, how the exclusion stage finds its titles
// and where they are counted and listed.
struct TitleKind {
  bool UserInput::*field;  // the exclusion switch
  char letter;
  std::string_view label;         // the help screen's text after the letter
  std::string_view item;          // the window's boxes checkBoxGlobalExclude<item>, checkBoxSystemExclude<item>
  std::string_view category;      // the category name, which also names the Removes set ("Add-Ons": add_ons_removes)
  bool tests_category;            // whether the titles' categories are tested against `category`
  std::string_view pattern_name;  // the pattern-table entry (each member of a list) searched in full names; or none
  std::string_view stats_line;    // the statistics line, before the count
  std::string_view report_word;   // the report's section word ("ADD-ON REMOVES", "... excluded add-on titles.")
};

// The nineteen title kinds in the order of their Removes sets, which the exclusion stage, the
// statistics and the report follow. The MIA kind tests no category and no pattern: the
// exclusion stage removes it by the titles' MIA mark, after the others.
inline constexpr std::array<TitleKind, 19> TITLE_KINDS = {{
    {&UserInput::no_add_ons, 'D', "Add-ons (expansion packs, additional material)", "AddOns", "Add-Ons", true, "",
     "-  Add-on titles removed: ", "add-on"},
    {&UserInput::no_aftermarket, 'f', "Aftermarket titles", "Aftermarket", "Aftermarket", false, "aftermarket",
     "-  Aftermarket titles removed: ", "aftermarket"},
    {&UserInput::no_applications, 'a', "Applications", "Applications", "Applications", true, "programs",
     "-  Applications removed: ", "application"},
    {&UserInput::no_audio, 'A', "Audio (might include game soundtracks)", "Audio", "Audio", true, "",
     "-  Audio titles removed: ", "audio"},
    {&UserInput::no_bad_dumps, 'b', "Bad dumps", "BadDumps", "Bad Dumps", false, "bad",
     "-  Bad dumps removed: ", "bad dump"},
    {&UserInput::no_bios, 'B', "BIOS and other chips", "BIOS", "BIOS", true, "bios",
     "-  BIOSes and other chips removed: ", "BIOS and other chip"},
    {&UserInput::no_bonus_discs, 'o', "Bonus discs", "BonusDiscs", "Bonus Discs", true, "",
     "-  Bonus discs removed: ", "bonus disc"},
    {&UserInput::no_coverdiscs, 'c', "Coverdiscs (discs on the front of magazines)", "Coverdiscs", "Coverdiscs", true,
     "", "-  Coverdiscs removed: ", "coverdisc"},
    {&UserInput::no_demos, 'd', "Demos, kiosks, and samples", "Demos", "Demos", true, "demos",
     "-  Demos removed: ", "demo, kiosk, and sample"},
    {&UserInput::no_educational, 'e', "Educational titles", "Educational", "Educational", true, "",
     "-  Educational titles removed: ", "educational"},
    {&UserInput::no_games, 'g', "Games", "Games", "Games", true, "", "-  Games removed: ", "game"},
    {&UserInput::no_manuals, 'm', "Manuals", "Manuals", "Manuals", true, "manuals", "-  Manuals removed: ", "manual"},
    {&UserInput::no_mia, 'k', "Titles with MIA ROMs", "MIA", "MIA", false, "", "-  MIA titles removed: ", "mia"},
    {&UserInput::no_multimedia, 'M', "Multimedia titles (might include games)", "Multimedia", "Multimedia", true,
     "multimedia", "-  Multimedia titles removed: ", "multimedia"},
    {&UserInput::no_pirate, 'p', "Pirate titles", "Pirate", "Pirate", true, "pirate",
     "-  Pirate titles removed: ", "pirate"},
    {&UserInput::no_preproduction, 'P', "Preproduction titles (alphas, betas, prototypes)", "Preproduction",
     "Preproduction", true, "preproduction", "-  Preproduction titles removed: ", "preproduction"},
    {&UserInput::no_promotional, 'r', "Promotional titles", "Promotional", "Promotional", true, "promotional",
     "-  Promotional titles removed: ", "promotional"},
    {&UserInput::no_unlicensed, 'u', "Unlicensed (unl) titles", "Unlicensed", "Unlicensed", true, "unlicensed",
     "-  Unlicensed titles removed: ", "unlicensed"},
    {&UserInput::no_video, 'v', "Video", "Video", "Video", true, "video", "-  Video titles removed: ", "video"},
}};

// The title kinds in letter order (a A b B c d D ...): the order in which the help screen lists
// the letters, the settings import tests them and the window writes them.
const std::array<TitleKind, 19>& title_kinds_by_letter();

// The title kind of an exclusion letter, or null for a character that names none.
const TitleKind* find_title_kind(char32_t letter);

// The characters of `text` that name no title kind, each once, in the order met.
std::u32string unknown_title_letters(std::string_view text);

// The compilations modes that the selection stages know, by their letters; the empty mode is the
// default one.
inline constexpr std::string_view COMPILATIONS_MODES = "iko";
// True when `mode` is one of the letters of COMPILATIONS_MODES.
bool is_compilations_mode(std::string_view mode);

// One run option that the settings files keep as a word: the word (also the command line's
// option: "c" is -c, "labelmia" is --labelmia), its switch, the letter it adds to the option
// letters of output file names ('\0' for none) and the window's two check boxes.
struct RunOption {
  std::string_view word;
  bool UserInput::*field;  // the switch
  char letter;
  std::string_view item;  // the window's boxes checkBoxGlobal<item>, checkBoxSystem<item>
  // True for "replace", which belongs with the paths: its boxes stand on the Paths pages, and a
  // system file's paths marker governs it where the `override options` marker governs the rest.
  bool with_paths;
};

// The run options in the order in which the window writes their words.
inline constexpr std::array<RunOption, 21> RUN_OPTIONS = {{
    {"c", &UserInput::retroachievements, 'c', "OptionsPreferRetro", false},
    {"d", &UserInput::no_1g1r, 'd', "OptionsDisable1G1R", false},
    {"labelmia", &UserInput::label_mia, '\0', "OptionsMIA", false},
    {"labelretro", &UserInput::label_retro, '\0', "OptionsRetroAchievements", false},
    {"legacy", &UserInput::legacy, 'x', "OptionsLegacy", false},
    {"listnames", &UserInput::list_names, '\0', "Options1G1RNames", false},
    {"machine", &UserInput::machine_not_game, '\0', "OptionsUseMachine", false},
    {"nooverrides", &UserInput::no_overrides, '\0', "OptionsDisableOverrides", false},
    {"o", &UserInput::oldest, 'o', "OptionsPreferOldest", false},
    {"originalheader", &UserInput::original_header, '\0', "OptionsOriginalHeader", false},
    {"r", &UserInput::region_bias, 'r', "OptionsPreferRegions", false},
    {"regionsplit", &UserInput::output_region_split, '\0', "OptionsSplitRegions", false},
    {"removesdat", &UserInput::output_remove_dat, '\0', "OptionsRemovesDat", false},
    {"replace", &UserInput::replace, '\0', "ReplaceInputDats", true},
    {"report", &UserInput::report, '\0', "OptionsKeepRemove", false},
    {"reprocess", &UserInput::reprocess_dat, '\0', "OptionsAlreadyProcessed", false},
    {"singlecpu", &UserInput::single_cpu, '\0', "OptionsDisableMultiCPU", false},
    {"warningpause", &UserInput::warningpause, '\0', "OptionsPauseWarnings", false},
    {"warnings", &UserInput::verbose, '\0', "OptionsReportWarnings", false},
    {"y", &UserInput::demote_unl, 'y', "OptionsDemoteUnlicensed", false},
    {"z", &UserInput::modern, 'z', "OptionsModernPlatforms", false},
}};

// Orders option and exclusion letters (or other short texts) by their lower-case form, a
// lower-case letter before its capital: "a" before "A" before "b".
bool letter_order(std::string_view left, std::string_view right);
