/*
 * Keeps the DAT list widget and `dat_details` in step, with the bare file name as the key that
 * links a row to its entry. Each way of adding files is first reduced to a list of candidate
 * paths, which then goes through one routine that rejects name clashes and unreadable files before
 * touching either side. Removal works back from the row's text to the entry. A list without DATs
 * holds the NO_DATS_ITEM row, which has no entry, so code that walks the rows has to allow for it.
 */
#include "modules/gui/gui_dat_list.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

#include "modules/base/console.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/gui/gui_utils.hpp"

namespace fs = std::filesystem;

namespace {

// The case rule follows the platform: "GAME.DAT" is taken on Windows and passed over elsewhere.
bool is_dat_name(const QString& name) {
#ifdef _WIN32
  return name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive);
#else
  return name.endsWith(QLatin1String(".dat"), Qt::CaseSensitive);
#endif
}

// Appends a folder's own files in name order, then those of its subfolders, depth first. A folder
// that doesn't exist adds nothing.
void collect_dat_files(const QString& folder, bool recursive, QStringList& out) {
  QDir dir(folder);
  if (!dir.exists()) return;
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries)
    if (is_dat_name(entry.fileName())) out.push_back(QDir::toNativeSeparators(entry.filePath()));
  if (!recursive) return;
  const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& sub : folders) {
    if (sub.isSymLink()) continue;  // a link back up would walk forever
    collect_dat_files(sub.filePath(), true, out);
  }
}

// Goes from the last row up because taking a row shifts those below it. takeItem hands over
// ownership, hence the delete.
void remove_placeholder(QListWidget* list) {
  for (int row = list->count() - 1; row >= 0; --row)
    if (list->item(row)->text() == NO_DATS_ITEM) delete list->takeItem(row);
}

}  // namespace

// Turns DatFileError into SystemNameError, the one type `add_dat_files` catches to skip a file and
// go on with the rest.
std::string get_system_name(const fs::path& dat_file_path, const Config& config) {
  try {
    return header_system_name(dat_file_path, config);
  } catch (const DatFileError& error) {
    throw SystemNameError(error.what());
  }
}

QStringList dat_files_in_folder(const QString& folder, bool recursive) {
  QStringList files;
  collect_dat_files(folder, recursive, files);
  return files;
}

// Adds the readable candidates and gathers the others for a single notice after the loop. Without
// a main window there is no notice and the Go button is left alone.
void add_dat_files(QListWidget* list_widget, DatDetails& dat_details, const Config& config, MainWindow* main_window,
                   const QStringList& candidates) {
  QStringList same_names;
  QStringList unreadable;
  QStringList tried;  // the paths that couldn't be read
  for (const QString& candidate : candidates) {
    const QString name = QFileInfo(candidate).fileName();
    if (name.isEmpty()) continue;
    const QString path = QDir::toNativeSeparators(candidate);
    // With /x/a.dat listed, /y/a.dat is reported as a clash, while /x/a.dat given again is skipped
    // silently.
    if (const auto found = dat_details.find(name.toStdString()); found != dat_details.end()) {
      // The same file again is already there; another file of the same name is left out.
      if (QFileInfo(QString::fromStdString(found->second.filepath)) != QFileInfo(candidate) &&
          !same_names.contains(path))
        same_names.push_back(path);
      continue;
    }
    // A failed path never gets into `dat_details`, so the lookup above can't catch its repeat;
    // this keeps it from being read and reported twice.
    if (tried.contains(path)) continue;
    std::string system_name;
    try {
      system_name = get_system_name(fs::path(candidate.toStdString()), config);
    } catch (const SystemNameError& error) {
      eprint("• Error: Can't read the system name of " + candidate.toStdString() +
                 ", so it hasn't been added: " + error.what(),
             "error");
      unreadable.push_back(path + QStringLiteral("\n    ") + QString::fromUtf8(error.what()));
      tried.push_back(path);
      continue;
    }
    dat_details.insert(name.toStdString(), DatDetail{system_name, path.toStdString()});
    list_widget->addItem(name);
  }
  if (main_window && (!same_names.isEmpty() || !unreadable.isEmpty())) {
    QStringList parts;
    if (!same_names.isEmpty()) {
      parts.push_back(QStringLiteral("A DAT file of the same name is already in the list, so these haven't been "
                                     "added. Rename one to list both:\n\n") +
                      same_names.join(QLatin1Char('\n')));
    }
    if (!unreadable.isEmpty()) {
      parts.push_back(QStringLiteral("These can't be read as DAT files, so they haven't been added:\n\n") +
                      unreadable.join(QLatin1Char('\n')));
    }
    show_notice(main_window, QStringLiteral("DAT files not added"), parts.join(QStringLiteral("\n\n")));
  }
  // Runs even when nothing was added: an empty list gets the placeholder, and one that already
  // shows it doesn't get a second.
  if (!dat_details.empty()) {
    remove_placeholder(list_widget);
  } else if (list_widget->count() == 0) {
    list_widget->addItem(NO_DATS_ITEM);
  }
  if (main_window) enable_go_button(main_window);
}

// `recursive` counts only for FOLDER; QUICK always searches subfolders. Cancelling the folder
// chooser returns at once, while cancelling the file chooser passes on an empty candidate list.
void add_list_items(QListWidget* list_widget, DatDetails& dat_details, const Config& config, MainWindow* main_window,
                    ListInput input_type, bool recursive) {
  QStringList candidates;
  switch (input_type) {
    case ListInput::FILES:
      candidates =
          QFileDialog::getOpenFileNames(main_window, QString(), QString(), QStringLiteral("DAT files (*.dat)"));
      break;
    case ListInput::FOLDER: {
      const QString folder = QFileDialog::getExistingDirectory(nullptr);
      if (folder.isEmpty()) return;
      candidates = dat_files_in_folder(folder, recursive);
      break;
    }
    case ListInput::DROPPED:
      if (auto* drop_list = qobject_cast<CustomListDropFiles*>(list_widget)) candidates = drop_list->dropped_files;
      break;
    case ListInput::QUICK:
      if (main_window && names_a_path(main_window->quick_import_folder)) {
        candidates = dat_files_in_folder(QString::fromStdString(main_window->quick_import_folder), true);
      }
      break;
  }
  add_dat_files(list_widget, dat_details, config, main_window, candidates);
}

void remove_list_items(QListWidget* list_widget, DatDetails& dat_details, QLabel* system_settings_widget,
                       MainWindow* main_window, bool remove_all) {
  if (remove_all) {
    dat_details.clear();
    list_widget->clear();
  } else {
    // selectedItems returns its own list of pointers, so taking rows out doesn't disturb the loop.
    for (QListWidgetItem* item : list_widget->selectedItems()) {
      if (item->text() == NO_DATS_ITEM) continue;
      // The entry goes first, since its key is read from the item that the next line deletes.
      dat_details.erase(item->text().toStdString());
      delete list_widget->takeItem(list_widget->row(item));
    }
  }
  // Everything below is for a list that has just become empty. A selected placeholder was skipped
  // above, so it still counts as a row and ends the call here.
  if (list_widget->count() > 0) return;
  list_widget->addItem(NO_DATS_ITEM);
  if (system_settings_widget) {
    system_settings_widget->setText(QCoreApplication::translate(
        "MainWindow", "Add a DAT file, then select it in the list to enable system-specific settings."));
  }
  if (main_window) {
    main_window->ui.tabWidgetSystemSettings->setCurrentIndex(0);
    main_window->ui.tabWidgetSystemSettings->setEnabled(false);
    enable_go_button(main_window);
  }
}
