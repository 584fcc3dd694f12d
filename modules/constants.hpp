#pragma once
// Program-wide constants: the program version, file and folder names, the key names of the
// program data and of the settings files, file-name rules and the compilation-mode texts.
//
// These are inline variables: in every file that includes this header they are initialised
// before any static object defined after the include, so static initialisers may use them.

#include <string>
#include <vector>

#include "modules/version.hpp"

// The program's own version: the project version of the build.
inline const std::string PROGRAM_VERSION = PROJECT_VERSION_TEXT;

// Default base address of the clone lists, metadata, MIA and RetroAchievements files and of the
// program data; the program data's "cloneListMetadataUrl" replaces it.
inline const std::string CLONE_LIST_METADATA_DOWNLOAD_LOCATION =
    "https://raw.githubusercontent.com/pellix-project/pellix-data/main";
inline const std::string CLONE_LIST_METADATA_DOWNLOAD_LOCATION_KEY = "cloneListMetadataUrl";
// Base address of the program's own files.
inline const std::string PROGRAM_DOWNLOAD_LOCATION = "https://raw.githubusercontent.com/pellix-project/pellix/main";
inline const std::string PROGRAM_DOWNLOAD_LOCATION_KEY = "programUrl";

// The program's documentation, the pages of it that the window's help texts link to, and the
// issue tracker.
inline const std::string DOCUMENTATION_URL = "https://pellix-project.github.io/pellix/";
inline const std::string DOCUMENTATION_LOCAL_NAMES_URL = "https://pellix-project.github.io/pellix/local-names/";
inline const std::string DOCUMENTATION_OVERRIDES_URL =
    "https://pellix-project.github.io/pellix/overrides-and-post-filters/";
inline const std::string ISSUE_TRACKER_URL = "https://github.com/pellix-project/pellix/issues";

// The program-data file, relative to the program's folder.
inline const std::string CONFIG_FILE = "config/internal-config.json";

// Keys of the program-data file.
inline const std::string DAT_FILE_TAGS_KEY = "datFileTags";
inline const std::string IGNORE_TAGS_KEY = "ignoreTags";
inline const std::string DISC_RENAME_KEY = "discRename";
inline const std::string VERSION_IGNORE_KEY = "versionIgnore";
inline const std::string BUDGET_EDITIONS_KEY = "budgetEditions";
inline const std::string PROMOTE_EDITIONS_KEY = "promoteEditions";
inline const std::string DEMOTE_EDITIONS_KEY = "demoteEditions";
inline const std::string MODERN_EDITIONS_KEY = "modernEditions";
inline const std::string LANGUAGES_KEY = "languages";
inline const std::string REGION_ORDER_KEY = "defaultRegionOrder";
inline const std::string VIDEO_ORDER_KEY = "defaultVideoOrder";
inline const std::string CLONE_LISTS_KEY = "cloneLists";
inline const std::string METADATA_KEY = "metadata";
inline const std::string MIAS_KEY = "mias";
inline const std::string RA_KEY = "retroAchievements";
inline const std::string USER_CONFIG_KEY = "userConfig";

// Keys of the user settings file.
inline const std::string USER_LANGUAGE_ORDER_KEY = "language order";
inline const std::string USER_REGION_ORDER_KEY = "region order";
inline const std::string USER_LOCALIZATION_ORDER_KEY = "localization order";
inline const std::string USER_VIDEO_ORDER_KEY = "video order";
inline const std::string USER_LIST_PREFIX_KEY = "list prefix";
inline const std::string USER_LIST_SUFFIX_KEY = "list suffix";
inline const std::string USER_OVERRIDE_EXCLUDE_KEY = "exclude";
inline const std::string USER_OVERRIDE_INCLUDE_KEY = "include";
inline const std::string USER_FILTER_KEY = "filters";
inline const std::string USER_GUI_SETTINGS_KEY = "gui settings";

// Keys of a system settings file.
inline const std::string SYSTEM_LANGUAGE_ORDER_KEY = "language order";
inline const std::string SYSTEM_REGION_ORDER_KEY = "region order";
inline const std::string SYSTEM_LOCALIZATION_ORDER_KEY = "localization order";
inline const std::string SYSTEM_VIDEO_ORDER_KEY = "video order";
inline const std::string SYSTEM_LIST_PREFIX_KEY = "list prefix";
inline const std::string SYSTEM_LIST_SUFFIX_KEY = "list suffix";
inline const std::string SYSTEM_OVERRIDE_EXCLUDE_KEY = "exclude";
inline const std::string SYSTEM_OVERRIDE_INCLUDE_KEY = "include";
inline const std::string SYSTEM_FILTER_KEY = "filters";
inline const std::string SYSTEM_EXCLUSIONS_OPTIONS_KEY = "exclusions and options";
inline const std::string SYSTEM_PATHS_KEY = "paths";

// Keys and values shared by both kinds of settings file.
inline const std::string CONFIG_VERSION_KEY = "config version";
// The layout version that the settings writer puts in every file.
inline const std::string CONFIG_LAYOUT_VERSION = "2.4.0";
// The key of the override marker that heads the sections of a system settings file.
inline const std::string OVERRIDE_KEY = "override";
inline const std::string OVERRIDE_EXCLUSIONS_KEY = "override exclusions";
inline const std::string OVERRIDE_OPTIONS_KEY = "override options";

// The folder of the system settings files, relative to the program's folder.
inline const std::string SYSTEM_SETTINGS_PATH = "config/systems";

// Characters that file names may not hold, in this order.
inline const std::vector<std::string> SANITIZED_CHARACTERS = {":", "\\", "/", "<", ">", "\"", "|", "?", "*"};

// Patterns of file names that some operating systems reserve, matched against a whole name.
inline const std::vector<std::string> RESERVED_FILENAMES = {"con", "prn", "aux", "nul", "com[1-9]", "lpt[1-9]"};

// Explanations of the four compilation modes, shown beside the window's compilations choice.
inline const std::string COMPILATIONS_DEFAULT =
    "Chooses individual titles most of the time. Only chooses compilations when they have a\n"
    "higher region, language, or clone list priority, or contain unique titles. When choosing\n"
    "a compilation for unique titles, if other titles in the compilation have individual\n"
    "equivalents, the individual titles are also included, leading to some title duplication.";
inline const std::string COMPILATIONS_INDIVIDUAL =
    "Chooses individual titles regardless of region, language, and clone list priorities, and\n"
    "discards compilations unless they contain unique games. You're likely to prefer this mode\n"
    "if you use ROM hacks or RetroAchievements. When choosing a compilation for unique titles,\n"
    "if other titles in the compilation have individual equivalents, the individual titles are\n"
    "also included, leading to some title duplication.";
inline const std::string COMPILATIONS_KEEP =
    "Ignores the relationship between individual titles and compilations, meaning individual\n"
    "titles are only compared against other individual titles, and compilations against other\n"
    "compilations. This option has the most title duplication.";
inline const std::string COMPILATIONS_OPTIMIZE =
    "Beta, not recommended. Prefers compilations to minimize file count. While this mode can\n"
    "save disk space, it can be hard to tell what compilations contain based on their filename.\n"
    "This mode might not choose the most optimal solution when supersets or clone list\n"
    "priorities are involved.";
