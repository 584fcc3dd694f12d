// The texts of the nine pages of the Global and the System settings tab widgets of the main
// window form. Every text that is not empty goes through the translation call with the context
// "MainWindow"; the icon-only buttons get an empty text directly. Tooltips carry their own line
// breaks and are plain text.

#include <QCoreApplication>
#include <QTabWidget>

#include "modules/constants.hpp"
#include "modules/gui/pellix_ui.hpp"
#include "modules/gui/pellix_ui_scoped.hpp"

namespace {

// Looks the text up when called, in whatever translation is installed at that moment, which is why
// the constants below hold plain source text and not finished strings. The text itself is the
// lookup key: changing a single character, even a line break, detaches it from its existing
// translation, and a text with no translation comes back unchanged. The literals are read as
// UTF-8, which the bullets, the dash and the Japanese sample depend on.
QString tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// An icon-only button: no text of its own, its meaning in its tooltip.
void set_icon_button(QPushButton* button, const char* tooltip) {
  // The tooltip is translated here, so callers pass the source text and must not call tr
  // themselves, or the lookup would run on text that is already translated.
  button->setToolTip(tr(tooltip));
  // Overwrites any caption, so a button that shows words must not go through this function; such
  // buttons set their tooltip and text themselves.
  button->setText(QString());
}

// Takes source texts and translates both. A null tooltip leaves the one the box already has, it
// does not clear it. In a check box caption a single & marks the shortcut letter, so a literal one
// has to be written as &&.
void set_check_box(QCheckBox* box, const char* text, const char* tooltip = nullptr) {
  box->setText(tr(text));
  if (tooltip != nullptr) box->setToolTip(tr(tooltip));
}

// Finds the tab by its page and not by a fixed number, so reordering the tabs cannot put a title
// on the wrong page. The page must already have been added to this tab widget: otherwise indexOf
// gives -1 and setTabText has no tab to change.
void set_page_title(QTabWidget* tabs, QWidget* page, const char* title) {
  tabs->setTabText(tabs->indexOf(page), tr(title));
}

// The six buttons of a move-and-order pane and their tooltips, all-right to down.
void set_pane_buttons(QPushButton* const (&buttons)[6], const char* const (&tooltips)[6]) {
  // Buttons and tooltips are paired purely by position. The array type rejects a list of more than
  // six at compile time, but a shorter braced list still compiles and fills up with null pointers,
  // and a null button would be dereferenced here. Callers therefore have to name all six.
  for (int i = 0; i < 6; ++i) set_icon_button(buttons[i], tooltips[i]);
}

// The order is fixed by the button lists passed along with it: 0 all right, 1 right, 2 left, 3 all
// left, 4 up, 5 down. Right means into the filter list and left means back to the available list,
// so entry 3, for the all-left button, speaks of emptying the filter list.
const char* const REGION_BUTTON_TOOLTIPS[6] = {
    "Move the remaining available regions to the end of the filter list.",
    "Move the selected regions to the filter list.",
    "Move the selected regions to the available list.",
    "Move all regions in the filter list to the available list.",
    "Move the selected regions up in priority.",
    "Move the selected regions down in priority.",
};

// Same order as the region tooltips. The languages page and the local names page both use this
// array, so a change of wording shows up on both.
const char* const LANGUAGE_BUTTON_TOOLTIPS[6] = {
    "Move the remaining available languages to the end of the filter list.",
    "Move the selected languages to the filter list.",
    "Move the selected languages to the available list.",
    "Move all languages in the filter list to the available list.",
    "Move the selected languages up in priority.",
    "Move the selected languages down in priority.",
};

// Shared by the Global and the System paths page so that the warning reads the same in both. The
// line breaks are set by hand because Qt does not wrap a plain text tooltip, which would otherwise
// become one very long line.
const char* const REPLACE_INPUT_DATS_TOOLTIP =
    "Deletes input DAT files and replaces them with Pellix versions in the same folder.\n"
    "Only use this if you can recover the original DAT files from elsewhere. Useful\n"
    "for RomVault or DatVault users operating directly on their DatRoot files.";

// Caption of the check box that a System page carries and its Global twin does not. The overrides
// page is the exception: no such box is labelled there.
const char* const OVERRIDE_GLOBAL_SETTINGS = "Override global settings";

// The help labels are HTML; %1 is the address of their documentation page. The angle brackets
// of "<>" are entities so that they show.
const char* const LOCALIZE_NAMES_HELP =
    "<html><head/><body><p>Use local names if they are available in metadata files or clone "
    "lists. For example, <span style=\" font-style:italic;\">シャイニング·フォースⅡ 『古の封印』"
    "</span> instead of <span style=\" font-style:italic;\">Shining Force II - Inishie no "
    "Fuuin</span>. See the <a href=\"%1\"><span style=\" text-decoration: underline; "
    "color:#0000ff;\">documentation</span></a> for more information.</p><p>Add the languages "
    "you want local names for to the following list. Some titles are multi-region, and have "
    "multiple local names — if English is your preferred language, make sure to put it at the "
    "top of the order.</p></body></html>";

// The three match forms, plain text, / and |, are explained in the same words in FILTERS_HELP, so
// a change to that syntax has to be made in both texts. The rule about wrapping a string to reach
// related clones stands in this one alone.
const char* const OVERRIDE_HELP =
    "<html><head/><body><p>Override Pellix and force exclude or include specific titles by "
    "adding your own text to match against. Each match must be on its own line, and is case "
    "insensitive. See the <a href=\"%1\"><span style=\" text-decoration: underline; "
    "color:#0000ff;\">documentation</span></a> for more information.<br/><br/>• Plain text "
    "indicates a partial string match.<br/>• A prefix of / indicates a regular expression "
    "match.<br/>• A prefix of | indicates a full string match.<br/>• Additionally, wrap a "
    "string in &lt;&gt; to also exclude/include any match's related clones.</p></body></html>";

// Differs from OVERRIDE_HELP in its first sentence and in leaving out the clone rule. It is shown
// with the address of the overrides documentation, not with one of its own.
const char* const FILTERS_HELP =
    "<html><head/><body><p>After Pellix has finished processing, only include titles that match "
    "the text listed here. Each match must be on its own line, and is case insensitive. See the "
    "<a href=\"%1\"><span style=\" text-decoration: underline; color:#0000ff;\">documentation"
    "</span></a> for more information.<br/><br/>• Plain text indicates a partial string match."
    "<br/>• A prefix of / indicates a regular expression match.<br/>• A prefix of | indicates a "
    "full string match.</p></body></html>";

// Translates first and fills in the address afterwards, because the lookup key is the text that
// still contains %1; with the address already inserted no translation would match. A translation
// has to keep %1, or its link loses the address. The address lands unescaped inside a
// double-quoted href, so it must not contain a double quote.
QString with_address(const char* html, const std::string& address) {
  return tr(html).arg(QString::fromStdString(address));
}

}  // namespace

// Sets all texts of one scope and creates nothing, so the tab widget, its pages and their widgets
// must exist before the call. It can be called again after a language change, once for each scope.
// The pages do not depend on one another, so their order here merely follows the list of pages.
void Ui_MainWindow::retranslate_settings_pages(bool system_scope) {
  // Has to be chosen by the same flag that FIELD reads. With system_scope true, FIELD(tab, Paths)
  // is tabSystemPaths, which is looked up in tabWidgetSystemSettings; a mismatch of the two would
  // leave the tabs without their titles.
  QTabWidget* tabs = system_scope ? tabWidgetSystemSettings : tabWidgetGlobalSettings;
  retranslate_paths_page(system_scope);
  set_page_title(tabs, FIELD(tab, Paths), "Paths");
  retranslate_regions_page(system_scope);
  set_page_title(tabs, FIELD(tab, Regions), "Regions");
  retranslate_languages_page(system_scope);
  set_page_title(tabs, FIELD(tab, Languages), "Languages");
  retranslate_video_page(system_scope);
  set_page_title(tabs, FIELD(tab, Video), "Video");
  retranslate_exclusions_page(system_scope);
  set_page_title(tabs, FIELD(tab, Exclusions), "Exclusions");
  retranslate_localization_page(system_scope);
  // The visible title is independent of the field name, so it can be reworded without renaming
  // tabGlobalLocalization or tabSystemLocalization.
  set_page_title(tabs, FIELD(tab, Localization), "Local names");
  retranslate_overrides_page(system_scope);
  set_page_title(tabs, FIELD(tab, Overrides), "Overrides");
  retranslate_post_filter_page(system_scope);
  set_page_title(tabs, FIELD(tab, PostFilter), "Post filters");
  retranslate_options_page(system_scope);
  set_page_title(tabs, FIELD(tab, Options), "Options");
}

// Handles the scopes in two separate blocks instead of through FIELD, because the System page has
// many more widgets. FIELD spells out both the Global and the System name, so it compiles only
// when both fields exist.
void Ui_MainWindow::retranslate_paths_page(bool system_scope) {
  // The Global page ends at the return inside this block; everything after it touches System
  // fields.
  if (!system_scope) {
    labelGlobalPaths->setText(tr("Set folders to use when processing DAT files"));
    set_icon_button(buttonGlobalChooseOutput, "Choose an output folder.");
    labelGlobalSelectOutput->setText(tr("Select an output folder"));
    // Writes the text for the state in which nothing is chosen, on repeated calls too. Code that
    // shows a chosen folder in this label has to write it again after the texts are set.
    labelGlobalOutputFolder->setText(tr("No output folder selected"));
    set_check_box(checkBoxGlobalReplaceInputDats, "Replace input DAT files", REPLACE_INPUT_DATS_TOOLTIP);
    return;
  }
  labelSystemCustomFilesAndFolders->setText(tr("Set files and folders to use when processing this DAT file"));
  checkBoxSystemOverridePaths->setText(tr(OVERRIDE_GLOBAL_SETTINGS));
  labelSystemPathsOutput->setText(tr("Output"));
  // The clear buttons belong to the System page, where an empty choice has something to fall back
  // on. For the output folder that is the global setting, as the tooltip and the label further
  // down both say.
  set_icon_button(buttonSystemClearOutput, "Use global output folder.");
  set_icon_button(buttonSystemChooseOutput, "Choose an output folder.");
  labelSystemSelectOutput->setText(tr("Select an output folder"));
  labelSystemOutputFolder->setText(tr("No output folder selected, using global settings"));
  set_check_box(checkBoxSystemReplaceInputDats, "Replace input DAT files", REPLACE_INPUT_DATS_TOOLTIP);
  labelSystemPathsSupportFiles->setText(tr("Support files"));

  // From here on come four groups of the same shape, for clone list, metadata, MIA and
  // RetroAchievements: clear button, choose button, heading, and the label for the state without a
  // choice. Their fallback is the default file, not a global setting, so the wording differs from
  // that of the output folder. As with the output folder, the last label of a group loses any path
  // it was showing.
  set_icon_button(buttonSystemClearCloneList, "Use default clone list.");
  set_icon_button(buttonSystemChooseCloneList, "Choose a custom clone list.");
  labelSystemSelectCloneList->setText(tr("Select a custom clone list"));
  labelSystemCloneList->setText(tr("No custom clone list selected, using default location"));

  set_icon_button(buttonSystemClearMetadataFile, "Use default metadata file.");
  set_icon_button(buttonSystemChooseMetadataFile, "Choose a custom metadata file.");
  labelSystemSelectMetadataFile->setText(tr("Select a custom metadata file"));
  labelSystemMetadataFile->setText(tr("No custom metadata file selected, using default location"));

  set_icon_button(buttonSystemClearMIAFile, "Use default MIA file.");
  set_icon_button(buttonSystemChooseMIAFile, "Choose a custom MIA file.");
  labelSystemSelectMIAFile->setText(tr("Select a custom MIA file"));
  labelSystemMIAFile->setText(tr("No custom MIA file selected, using default location"));

  set_icon_button(buttonSystemClearRAFile, "Use default RetroAchievements file.");
  set_icon_button(buttonSystemChooseRAFile, "Choose a custom RetroAchievements file.");
  labelSystemSelectRAFile->setText(tr("Select a custom RetroAchievements file"));
  labelSystemRAFile->setText(tr("No custom RetroAchievements file selected, using default location"));
}

// The heading label is picked by hand because its two names differ beyond the scope word,
// labelSystemFilterByRegions and labelGlobalRegions, so FIELD cannot form them from one suffix.
void Ui_MainWindow::retranslate_regions_page(bool system_scope) {
  // A plain if and not FIELD, since the override box has no Global counterpart and FIELD would
  // name a field that does not exist.
  if (system_scope) checkBoxSystemOverrideRegions->setText(tr(OVERRIDE_GLOBAL_SETTINGS));
  (system_scope ? labelSystemFilterByRegions : labelGlobalRegions)
      ->setText(tr("Filter by regions (you must add at least one)"));
  FIELD(label, AvailableRegions)->setText(tr("Available regions"));
  FIELD(label, SelectedRegions)->setText(tr("Filter by this region order"));
  // The order must be that of REGION_BUTTON_TOOLTIPS. RegionLeft, for example, stands third and so
  // receives entry 2, about moving selected regions to the available list; swapping two buttons
  // here would compile and quietly exchange their tooltips.
  set_pane_buttons({FIELD(button, RegionAllRight), FIELD(button, RegionRight), FIELD(button, RegionLeft),
                    FIELD(button, RegionAllLeft), FIELD(button, RegionUp), FIELD(button, RegionDown)},
                   REGION_BUTTON_TOOLTIPS);
  // This button shows a caption beside its tooltip, so it cannot use set_icon_button, which would
  // blank it.
  QPushButton* default_order = FIELD(button, DefaultRegionOrder);
  default_order->setToolTip(tr("Set a region order that prioritizes\nEnglish-speaking regions and 60Hz titles."));
  default_order->setText(tr("Use default order for English speakers"));
}

void Ui_MainWindow::retranslate_languages_page(bool system_scope) {
  if (system_scope) checkBoxSystemOverrideLanguages->setText(tr(OVERRIDE_GLOBAL_SETTINGS));
  // The heading states a rule that is the reverse of the one on the regions page: an empty
  // language filter lets all languages through, while the regions page asks for at least one
  // region. Keep the two headings distinct when rewording.
  FIELD(label, FilterByLanguages)->setText(tr("Filter by languages (an empty filter list includes all languages)"));
  FIELD(label, AvailableLanguages)->setText(tr("Available languages"));
  FIELD(label, SelectedLanguages)->setText(tr("Filter by this language order"));
  // Listed in the order of LANGUAGE_BUTTON_TOOLTIPS, all-right to down, since the pairing goes by
  // index.
  set_pane_buttons({FIELD(button, LanguageAllRight), FIELD(button, LanguageRight), FIELD(button, LanguageLeft),
                    FIELD(button, LanguageAllLeft), FIELD(button, LanguageUp), FIELD(button, LanguageDown)},
                   LANGUAGE_BUTTON_TOOLTIPS);
}

// This page reorders a single list and has no available list to move items from. It therefore has
// just an up and a down button, which are labelled one by one because set_pane_buttons takes six.
void Ui_MainWindow::retranslate_video_page(bool system_scope) {
  if (system_scope) checkBoxSystemOverrideVideo->setText(tr(OVERRIDE_GLOBAL_SETTINGS));
  FIELD(label, FilterByVideo)->setText(tr("Set a video priority for titles with a video tag in their name"));
  FIELD(label, VideoStandardsOrder)->setText(tr("Video order"));
  set_icon_button(FIELD(button, VideoStandardUp), "Move the selected video standards up in priority.");
  set_icon_button(FIELD(button, VideoStandardDown), "Move the selected video standards down in priority.");
}

// The tooltips describe which categories and name texts a box stands for, but they are display
// text: editing an entry here does not change what gets excluded. When the exclusion rules change,
// the matching tooltip has to be updated by hand.
void Ui_MainWindow::retranslate_exclusions_page(bool system_scope) {
  if (system_scope) checkBoxSystemOverrideExclusions->setText(tr(OVERRIDE_GLOBAL_SETTINGS));
  FIELD(label, Exclusions)->setText(tr("Exclude these types of titles"));

  // The Add-ons and Applications lists put two spaces after each bullet.
  set_check_box(FIELD(checkBox, ExcludeAddOns), "Add-ons",
                "Exclude titles with the DAT category \"Add-Ons\", or with the following\n"
                "text in the name:\n"
                "\n"
                "•  (Addon)\n"
                "•  (Addon for XBLA)\n"
                "•  (Avatar)\n"
                "•  (DLC)\n"
                "•  (Theme)\n"
                "\n"
                "These include expansion packs and additional materials for titles.");
  // Parentheses in the list are part of the text to look for. The first two entries name a tag
  // such as (Program), while Check Program and Sample Program are bare words in the title.
  set_check_box(FIELD(checkBox, ExcludeApplications), "Applications",
                "Exclude titles with the DAT category \"Applications\" or with the following\n"
                "text in the name:\n"
                "\n"
                "•  (Program)\n"
                "•  (Test Program)\n"
                "•  Check Program\n"
                "•  Sample Program");
  // Adjacent literals are joined without a break, so the first two pieces form one displayed line
  // that ends in "in the name."; a new line on screen starts only where \n is written. The space
  // at the end of the first piece keeps "the" and "name" apart.
  set_check_box(FIELD(checkBox, ExcludeAudio), "Audio",
                "Exclude titles with the DAT category \"Audio\", or with \"(Soundtrack)\" in the "
                "name.\n"
                "\n"
                "These might be used as soundtracks by games.");
  set_check_box(FIELD(checkBox, ExcludeBadDumps), "Bad dumps",
                "Exclude titles marked as bad dumps with a [b] in the name.");
  // The caption and the category differ on purpose of display: the box speaks of BIOS and other
  // chips, while the category quoted in the tooltip is "Console".
  set_check_box(FIELD(checkBox, ExcludeBIOS), "BIOS and other chips",
                "Exclude titles with the DAT category \"Console\" or with the following text\n"
                "in the name:\n"
                "\n"
                "• [BIOS]\n"
                "• (Enhancement Chip)");
  set_check_box(FIELD(checkBox, ExcludeBonusDiscs), "Bonus discs",
                "Exclude titles with the DAT category \"Bonus Discs\". These could\n"
                "be anything other than the main title content, like patches,\n"
                "manuals, collector discs, or otherwise");
  set_check_box(FIELD(checkBox, ExcludeCoverdiscs), "Coverdiscs",
                "Exclude titles with the DAT category \"Coverdiscs\". These were\n"
                "discs that were attached to the front of magazines, and\n"
                "could contain demos, or rarely, full games.");
  // Entries such as (Demo [1-9]) and (Kiosk *|* Kiosk) are a shorthand for the reader and are
  // shown exactly as written; nothing here interprets the brackets, stars or bar.
  set_check_box(FIELD(checkBox, ExcludeDemos), "Demos, kiosks, and samples",
                "Exclude titles with the DAT category \"Demos\" or with the following\n"
                "text in the name:\n"
                "\n"
                "• (@barai)\n"
                "• (Demo [1-9])\n"
                "• (Demo-CD)\n"
                "• (GameCube Preview)\n"
                "• (Kiosk *|* Kiosk)\n"
                "• (Preview)\n"
                "• Kiosk Demo Disc\n"
                "• PS2 Kiosk\n"
                "• PSP System Kiosk\n"
                "• Sample\n"
                "• Taikenban\n"
                "• Trial Edition");
  set_check_box(FIELD(checkBox, ExcludeEducational), "Educational",
                "Exclude titles with the DAT category \"Educational\".");
  // The second sentence matters to users: a title without any category counts as a game, so this
  // box reaches further than the titles that carry the category.
  set_check_box(FIELD(checkBox, ExcludeGames), "Games",
                "Exclude titles with the DAT category \"Games\". Pellix assumes\n"
                "uncategorized titles are games.");
  set_check_box(FIELD(checkBox, ExcludeManuals), "Manuals", "Exclude titles with \"(Manual)\" in the name.");
  set_check_box(FIELD(checkBox, ExcludeMIA), "MIA", "Titles with ROMs declared as missing in action in the DAT files.");
  set_check_box(FIELD(checkBox, ExcludeMultimedia), "Multimedia",
                "Exclude titles with the DAT category \"Multimedia\". These might include\n"
                "games.");
  set_check_box(FIELD(checkBox, ExcludePreproduction), "Preproduction",
                "Exclude titles with the DAT category \"Preproduction\" or with the\n"
                "following text in the name:\n"
                "\n"
                "• (Alpha [0-99])\n"
                "• (Beta [0-99])\n"
                "• (Pre-Production)\n"
                "• (Possible Proto)\n"
                "• (Proto [0-99])");
  set_check_box(FIELD(checkBox, ExcludePromotional), "Promotional",
                "Exclude titles with the DAT category \"Promotional\" or with the\n"
                "following text in the name:\n"
                "\n"
                "• (Promo)\n"
                "• EPK\n"
                "• Press Kit");
  // Names three tags at once, (Aftermarket), (Pirate) and (Unl). The three boxes that follow name
  // the same tags one at a time, so a tag added to or dropped from this list should be checked
  // against them.
  set_check_box(FIELD(checkBox, ExcludeUnlicensedAll), "Unlicensed (all)",
                "Exclude titles unauthorized by console manufacturers, marked by the\n"
                "following text in the name:\n"
                "\n"
                "• (Aftermarket)\n"
                "• (Pirate)\n"
                "• (Unl)");
  set_check_box(FIELD(checkBox, ExcludeAftermarket), "Aftermarket",
                "Exclude titles with \"(Aftermarket)\" in the name.");
  set_check_box(FIELD(checkBox, ExcludePirate), "Pirate", "Exclude titles with \"(Pirate)\" in the name.");
  set_check_box(FIELD(checkBox, ExcludeUnlicensed), "Unlicensed", "Exclude titles with \"(Unl)\" in the name.");
  set_check_box(FIELD(checkBox, ExcludeVideo), "Video",
                "Exclude titles with the DAT category \"Video\" or with the following\n"
                "text in the name:\n"
                "\n"
                "• (Game Boy Advance Video)\n"
                "• (Preview Trailer)\n"
                "• (Movie Trailer)\n"
                "• (Trailer)");

  // Both buttons have visible words, so tooltip and caption are set directly instead of through
  // set_icon_button.
  FIELD(button, SelectAllExclude)->setToolTip(tr("Select all title types."));
  FIELD(button, SelectAllExclude)->setText(tr("Select all"));
  FIELD(button, DeselectAllExclude)->setToolTip(tr("Deselect all title types."));
  FIELD(button, DeselectAllExclude)->setText(tr("Deselect all"));
}

void Ui_MainWindow::retranslate_localization_page(bool system_scope) {
  if (system_scope) checkBoxSystemOverrideLocalization->setText(tr(OVERRIDE_GLOBAL_SETTINGS));
  FIELD(label, UseLocalNames)->setText(tr("Use local title names for these languages"));
  // The label takes HTML with a link, so the text goes through with_address, which translates it
  // and then fills in the address; passing it to tr alone would show a link that points to a
  // literal %1.
  FIELD(label, LocalizeNames)->setText(with_address(LOCALIZE_NAMES_HELP, DOCUMENTATION_LOCAL_NAMES_URL));
  FIELD(label, LocalizationAvailableLanguages)->setText(tr("Available languages"));
  FIELD(label, LocalizationSelectedLanguages)->setText(tr("Localize in this language order"));
  // Reuses the tooltips of the languages page, so these six buttons have to follow the same
  // all-right to down order.
  set_pane_buttons(
      {FIELD(button, LocalizationAllRight), FIELD(button, LocalizationRight), FIELD(button, LocalizationLeft),
       FIELD(button, LocalizationAllLeft), FIELD(button, LocalizationUp), FIELD(button, LocalizationDown)},
      LANGUAGE_BUTTON_TOOLTIPS);
}

// The one page function without a scope test of its own: no override box is labelled here, and the
// four labels exist in both scopes under names that differ just by the scope word. The options
// page has a box for ignoring overrides instead.
void Ui_MainWindow::retranslate_overrides_page(bool system_scope) {
  FIELD(label, OverrideByText)->setText(tr("Override by text"));
  FIELD(label, Override)->setText(with_address(OVERRIDE_HELP, DOCUMENTATION_OVERRIDES_URL));
  FIELD(label, OverrideInclude)->setText(tr("Include"));
  FIELD(label, OverrideExclude)->setText(tr("Exclude"));
}

void Ui_MainWindow::retranslate_post_filter_page(bool system_scope) {
  if (system_scope) checkBoxSystemOverridePostFilter->setText(tr(OVERRIDE_GLOBAL_SETTINGS));
  FIELD(label, FilterByText)->setText(tr("Filter after Pellix has finished processing"));
  // Links to the overrides documentation because both pages describe the same three match forms.
  FIELD(label, Filters)->setText(with_address(FILTERS_HELP, DOCUMENTATION_OVERRIDES_URL));
  // The field name speaks of including while the visible text is "Filters": this page has a single
  // list, with no exclude list to set it apart from.
  FIELD(label, FilterInclude)->setText(tr("Filters"));
}

// Works through the page in four sections, title, output, online and debug options, each opened by
// its own heading label. Several tooltips refer to options in other sections by their caption, so
// renaming a caption means searching the tooltips for the old wording.
void Ui_MainWindow::retranslate_options_page(bool system_scope) {
  if (system_scope) checkBoxSystemOverrideOptions->setText(tr(OVERRIDE_GLOBAL_SETTINGS));
  // Chooses between two complete sentences and translates the chosen one. Building the heading
  // from a translated scope word and "options" would force English word order and grammar on other
  // languages.
  FIELD(label, Options)->setText(system_scope ? tr("System options") : tr("Global options"));

  FIELD(label, OptionsTitle)->setText(tr("Title options"));
  // The tooltips of Disable 1G1R, Split regions and Legacy explain why the window disables them.
  set_check_box(FIELD(checkBox, OptionsDisable1G1R), "Disable 1G1R filtering",
                "Ignore clone lists, and treat each title as unique. Useful if you\n"
                "want to keep everything from a specific set of regions and/or\n"
                "languages.\n"
                "\n"
                "If this is disabled, it's because you've enabled \"Output DAT file in legacy\n"
                "parent/clone format\", which isn't compatible with this option.");
  // The source lines are split for width, not for display. "This " and "is so you get\n" join into
  // one line on screen, and the break comes after "get".
  set_check_box(FIELD(checkBox, OptionsPreferRegions), "Prefer regions over languages",
                "By default, region priority is treated as lower than language priority. This "
                "is so you get\n"
                "titles you can understand, along with region-exclusive supersets that contain "
                "more\n"
                "content.\n"
                "\n"
                "This option forces strict adherence to region priority regardless of language "
                "support and\n"
                "superset status. You might get titles with languages you don't understand, or "
                "that have\n"
                "less content.");
  set_check_box(FIELD(checkBox, OptionsModernPlatforms),
                "Prefer titles ripped from modern rereleases over original system releases",
                "For the sake of emulator compatibility, Pellix prefers versions of\n"
                "games released on the original system instead of those ripped from\n"
                "rereleases on platforms like Virtual Console and Steam. This option\n"
                "reverses that behavior.");
  set_check_box(FIELD(checkBox, OptionsPreferOldest), "Prefer oldest production versions instead of newest",
                "Useful for speedrunners and those concerned about censorship, who often want "
                "unpatched\n"
                "versions of games.");
  // The caption states the effect of ticking the box, and the tooltip first describes the default
  // it reverses: without it, an unlicensed or aftermarket title can win on region and language
  // priority.
  set_check_box(FIELD(checkBox, OptionsDemoteUnlicensed), "Prefer licensed over unlicensed titles",
                "Sometimes games are rereleased long after the lifespan of a console,\n"
                "in regions they weren't originally available in. By default Pellix\n"
                "selects these titles if they match your preferred region/language\n"
                "priorities.\n"
                "\n"
                "Enable this option to choose a production version of a title over\n"
                "the unlicensed or aftermarket title if possible. This might\n"
                "select titles from a lower priority region, or with lower priority\n"
                "languages, or with less features.");
  // The box covers the overrides of both scopes, whichever page it stands on, so the text is the
  // same for Global and System.
  set_check_box(FIELD(checkBox, OptionsDisableOverrides), "Disable global and system overrides",
                "Ignore both global and system overrides.");

  FIELD(label, ChooseCompilationsMode)->setText(tr("Compilations handling"));
  // The four items must already be in the box, because setItemText changes existing entries and
  // does not add any. Renaming them in place also keeps the current selection, which clearing and
  // refilling the box would lose.
  CustomComboBox* mode = FIELD(comboBox, ChooseCompilationsMode);
  // The index ties each text to its mode, so the order must match the order in which the items
  // were added. Item 0 is the default mode, the one whose explanation is put in the label below.
  mode->setItemText(0, tr("Default"));
  mode->setItemText(1, tr("Prefer individual titles"));
  mode->setItemText(2, tr("Keep individual titles and compilations"));
  mode->setItemText(3, tr("Optimize for least possible title duplication"));
  // The window logic later shows the explanation of the chosen mode; the form starts on item 0.
  FIELD(label, CompilationsExplanation)->setText(tr(COMPILATIONS_DEFAULT.c_str()));

  FIELD(label, OptionsOutput)->setText(tr("Output options"));
  set_check_box(FIELD(checkBox, OptionsAlreadyProcessed), "Allow processing of already processed files",
                "Let DAT files be processed even if Pellix has already processed them.");
  set_check_box(FIELD(checkBox, OptionsOriginalHeader), "Don't modify input DAT file's existing header fields",
                "By default Pellix changes header fields so you can tell in ROM managers if DAT "
                "files have\n"
                "been modified. Enable this if you want to load Pellix DAT files as updates to "
                "original\n"
                "Redump and No-Intro DAT files already loaded in your ROM manager.");
  // Check boxes and tooltips show plain text, so the element names keep their angle brackets.
  set_check_box(FIELD(checkBox, OptionsUseMachine), "Use <machine> instead of <game> in output DAT files",
                "Exports each title node using the MAME standard of <machine>\n"
                "instead of <game>.");
  // The conflict with the legacy format is described from both sides: here and at Disable 1G1R,
  // and again in the tooltip of the legacy box. Each of the first two quotes the legacy caption
  // across a line break, so a new caption has to be carried into both.
  set_check_box(FIELD(checkBox, OptionsSplitRegions), "Split the output into multiple DAT files based on region",
                "Instead of one output DAT file containing all the filtered results, split\n"
                "the output into multiple DAT files based on the regions you've selected.\n"
                "\n"
                "If this is disabled, it's because you've enabled \"Output DAT file in legacy\n"
                "parent/clone format\", which isn't compatible with this option.");
  set_check_box(FIELD(checkBox, OptionsRemovesDat), "Also output DAT files of all the removed titles",
                "In addition to the output DAT file, create another\n"
                "DAT file containing the titles Pellix removed.");
  set_check_box(FIELD(checkBox, OptionsKeepRemove), "Also output reports of what titles have been kept and removed",
                "In addition to the output DAT file, produce a TXT file\n"
                "that lists what titles have been kept, and what\n"
                "titles have been removed.");
  // The prefix and suffix that the tooltip mentions are the two text entries labelled just below.
  // With a prefix "a-" and a suffix "-b", a title named X would be listed as a-X-b.
  set_check_box(FIELD(checkBox, Options1G1RNames), "Also output lists of title names from output DAT files",
                "In addition to the output DAT file, produce a TXT file that lists only\n"
                "the name of each title in the output DAT file, and optionally add a prefix\n"
                "and suffix to each name.");
  // The three URL beginnings in the caption tell the user when the names get encoded, so the text
  // has to stay in step with the prefixes that trigger it.
  FIELD(label, Options1G1RPrefix)
      ->setText(tr("Add text to the start of each title (start with http://, https://, or ftp:// "
                   "to URL encode)"));
  FIELD(label, Options1G1RSuffix)->setText(tr("Add text to the end of each title"));

  FIELD(label, OptionsOnline)->setText(tr("Online features"));
  // A label honours \n in plain text, so this explanation shows as two lines, broken after
  // "updating,".
  FIELD(label, OnlineExplanation)
      ->setText(tr("These features use data supplied by third parties. When those third parties "
                   "stop updating,\nPellix might make choices that are out-of-date."));
  set_check_box(FIELD(checkBox, OptionsMIA),
                "Add MIA attributes to DAT files (DatVault users should leave this disabled)",
                "For files that no one has (missing in action), add mia=\"yes\" to rom/file "
                "tags.");
  // This option adds an attribute to the output, whereas the next one changes which titles are
  // preferred. Both repeat the same note on Redump image formats, which should be edited together.
  set_check_box(FIELD(checkBox, OptionsRetroAchievements),
                "Add RetroAchievements attributes to DAT files (Requires CHD or RVZ DAT files for "
                "Redump)",
                "For titles that support RetroAchievements, add retroachievements=\"yes\"\n"
                "to game/machine tags.\n"
                "\n"
                "For Redump, you need to use alternative DAT files that use either CHD\n"
                "or RVZ image formats, like the MAME Redump DAT files.");
  set_check_box(FIELD(checkBox, OptionsPreferRetro),
                "Prefer titles with RetroAchievements (Requires CHD or RVZ DAT files for Redump)",
                "Prioritizes titles that support RetroAchievements.\n"
                "\n"
                "For Redump, you need to use alternative DAT files that use either CHD\n"
                "or RVZ image formats, like the MAME Redump DAT files.");

  FIELD(label, OptionsDebug)->setText(tr("Debug options"));
  set_check_box(FIELD(checkBox, OptionsReportWarnings), "Report clone list warnings during processing",
                "Turn on warnings when there are mismatches\n"
                "between the clone list and the DAT file.");
  set_check_box(FIELD(checkBox, OptionsPauseWarnings), "Pause on clone list warnings",
                "Pause Pellix each time a clone list warning is issued.");
  // The counterpart of the notes at Disable 1G1R and Split regions: either of those rules out the
  // legacy format, and the legacy format rules out both of them.
  set_check_box(FIELD(checkBox, OptionsLegacy), "Output DAT files in legacy parent/clone format",
                "Not recommended unless you're debugging or comparing outputs between\n"
                "DAT file versions.\n"
                "\n"
                "If this is disabled, it's because you've disabled 1G1R filtering or\n"
                "chosen to split by region, which isn't compatible with this option.");
  set_check_box(FIELD(checkBox, OptionsDisableMultiCPU), "Disable multiprocessor usage",
                "Forces Pellix to use only a single CPU\n"
                "core, at the cost of performance.");
  set_check_box(FIELD(checkBox, OptionsTrace), "Trace a title through Pellix's process (no DAT files are created)",
                "Follows a title through Pellix's selection process for debugging.");
  // Shares its suffix with the check box above and differs in the kind prefix alone: FIELD(label,
  // OptionsTrace) and FIELD(checkBox, OptionsTrace) are separate fields. This one captions the
  // entry for the regular expression.
  FIELD(label, OptionsTrace)->setText(tr("Enter a regex string to trace (case insensitive)"));
}
