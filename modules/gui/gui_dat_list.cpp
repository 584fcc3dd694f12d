#include "modules/gui/gui_dat_list.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/titletools.hpp"

namespace fs = std::filesystem;

namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The bytes of a DAT file's header: through the first "</header>" (Logiqx) or through the
// first line that is ")" alone (CLRMamePro). Reading stops there, or at the end of the file.
struct HeaderBytes {
  enum class Kind { logiqx, clrmamepro, other } kind = Kind::other;
  std::string text;
};

class ByteReader {
 public:
  explicit ByteReader(const fs::path& path) : path_(path) {
    std::error_code error;
    if (fs::is_directory(path, error)) fail(EISDIR);
    if (is_special_file(path)) throw SystemNameError("Not a regular file: '" + path.string() + "'");
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) fail(errno);
  }

  // Appends the next chunk to `out`; false at the end of the file.
  bool read(std::string& out) {
    char buffer[64 * 1024];
    const std::size_t count = std::fread(buffer, 1, sizeof(buffer), file_.get());
    if (count < sizeof(buffer) && std::ferror(file_.get())) fail(errno);
    out.append(buffer, count);
    return count > 0;
  }

 private:
  [[noreturn]] void fail(int error) const {
    throw SystemNameError(std::string(std::strerror(error ? error : EIO)) + ": '" + path_.string() + "'");
  }

  fs::path path_;
  std::unique_ptr<std::FILE, FileClose> file_;
};

HeaderBytes read_header_bytes(const fs::path& path) {
  ByteReader reader(path);
  HeaderBytes header;
  std::string& text = header.text;
  // Each search goes on where the last one ended, so a long line is read through once.
  std::size_t line_end;
  std::size_t searched = 0;
  while ((line_end = text.find('\n', searched)) == std::string::npos) {
    searched = text.size();
    if (!reader.read(text)) break;
  }
  const std::string_view first_line = std::string_view(text).substr(0, line_end == std::string::npos ? text.size() : line_end + 1);
  if (first_line.find("<?xml version") != std::string_view::npos ||
      first_line.find("<!DOCTYPE datafile") != std::string_view::npos) {
    header.kind = HeaderBytes::Kind::logiqx;
    constexpr std::string_view MARKER = "</header>";
    std::size_t searched = 0;
    while (true) {
      const std::size_t found = text.find(MARKER, searched);
      if (found != std::string::npos) {
        text.resize(found + MARKER.size());
        break;
      }
      searched = text.size() >= MARKER.size() ? text.size() - MARKER.size() + 1 : 0;
      if (!reader.read(text)) break;
    }
  } else if (first_line.find("clrmamepro") != std::string_view::npos) {
    header.kind = HeaderBytes::Kind::clrmamepro;
    // The header closes at the first line after the opening one that, trimmed, is ")".
    std::size_t start = first_line.size();
    std::size_t searched = start;
    while (true) {
      std::size_t end = text.find_first_of("\r\n", searched);
      if (end == std::string::npos) {
        searched = text.size();
        if (!reader.read(text)) break;
        continue;
      }
      if (Text::strip(std::string_view(text).substr(start, end - start)) == ")") {
        text.resize(end);
        break;
      }
      start = searched = end + 1;
    }
  } else {
    header.kind = HeaderBytes::Kind::other;
  }
  return header;
}

// The header fields of a CLRMamePro file whose first line the pipeline does not take as one:
// "name " and "author " lines, the last of each counting.
std::string clrmamepro_system_name(const std::string& header, const Config& config) {
  std::string name = "Unknown";
  std::string author = "Unknown";
  bool first = true;
  for (std::string line : Text::split(Text::replace_all(Text::replace_all(header, "\r\n", "\n"), "\r", "\n"), "\n")) {
    if (first) {
      first = false;
      continue;
    }
    line = Text::strip(line);
    if (line.starts_with("name ")) name = replace_quotes(std::string_view(line).substr(5));
    if (line.starts_with("author ")) author = replace_quotes(std::string_view(line).substr(7));
  }
  static const Pattern PELLIX_SUFFIX(R"( \(Pellix.*?\))");
  name = Text::replace_all(PELLIX_SUFFIX.remove(name), "&amp;", "&");
  name = TitleTools::replace_invalid_characters(name, config, true);
  for (const std::string& reserved : config.reserved_filenames) {
    if (Pattern("^(?:" + reserved + ")$").full_match(name)) name = "Unknown";
  }
  return format_system_name(name, config, "Unknown", "Unknown", "Unknown", author);
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t code = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool is_dat_name(const QString& name) {
#ifdef _WIN32
  return name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive);
#else
  return name.endsWith(QLatin1String(".dat"), Qt::CaseSensitive);
#endif
}

void collect_dat_files(const QString& folder, bool recursive, QStringList& out) {
  QDir dir(folder);
  if (!dir.exists()) return;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries)
    if (is_dat_name(entry.fileName())) out.push_back(QDir::toNativeSeparators(entry.filePath()));
  if (!recursive) return;
  const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& sub : folders) {
    if (sub.isSymLink()) continue;  // a link back up would walk forever
    collect_dat_files(sub.filePath(), true, out);
  }
}

void remove_placeholder(QListWidget* list) {
  for (int row = list->count() - 1; row >= 0; --row)
    if (list->item(row)->text() == NO_DATS_ITEM) delete list->takeItem(row);
}

}  // namespace

std::string get_system_name(const fs::path& dat_file_path, const Config& config) {
  const HeaderBytes header = read_header_bytes(dat_file_path);
  if (header.kind == HeaderBytes::Kind::other) return {};
  if (!valid_utf8(header.text)) {
    throw SystemNameError("the header is not valid UTF-8: '" + dat_file_path.string() + "'");
  }
  // For every file the pipeline's reader takes, its own reading gives the name, so the two
  // always agree; beyond that only the wider CLRMamePro test is left.
  try {
    UserInput quiet;
    quiet.gui_run = true;
    const Dat dat = get_dat_header(dat_file_path, Dat{}, config, &quiet);
    if (!dat.end) return dat.search_name;
  } catch (const DatFileError& error) {
    throw SystemNameError(error.what());
  }
  if (header.kind == HeaderBytes::Kind::clrmamepro) return clrmamepro_system_name(header.text, config);
  return {};
}

QStringList dat_files_in_folder(const QString& folder, bool recursive) {
  QStringList files;
  collect_dat_files(folder, recursive, files);
  return files;
}

void add_dat_files(QListWidget* list_widget, DatDetails& dat_details, const Config& config,
                   MainWindow* main_window, const QStringList& candidates) {
  std::set<QString> listed;
  for (int row = 0; row < list_widget->count(); ++row) listed.insert(list_widget->item(row)->text());
  for (const QString& candidate : candidates) {
    const QString name = QFileInfo(candidate).fileName();
    if (name.isEmpty() || listed.contains(name)) continue;
    listed.insert(name);
    std::string system_name;
    try {
      system_name = get_system_name(fs::path(candidate.toStdString()), config);
    } catch (const SystemNameError& error) {
      eprint("• Error: Can't read the system name of " + candidate.toStdString() + ", so it hasn't been added: " +
                 error.what(),
             "error");
      continue;
    }
    dat_details.insert(name.toStdString(), DatDetail{system_name, QDir::toNativeSeparators(candidate).toStdString()});
    list_widget->addItem(name);
  }
  if (!dat_details.empty()) {
    remove_placeholder(list_widget);
  } else if (list_widget->count() == 0) {
    list_widget->addItem(NO_DATS_ITEM);
  }
  if (main_window) enable_go_button(main_window);
}

void add_list_items(QListWidget* list_widget, DatDetails& dat_details, const Config& config,
                    MainWindow* main_window, ListInput input_type, bool recursive) {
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
    for (QListWidgetItem* item : list_widget->selectedItems()) {
      if (item->text() == NO_DATS_ITEM) continue;
      dat_details.erase(item->text().toStdString());
      delete list_widget->takeItem(list_widget->row(item));
    }
  }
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
