// Renders the drawings of this folder into the raster images that resources.qrc compiles into the
// window application: one PNG per drawing at the drawing's own size, the About logo, and the
// program icon as ICO (several sizes) and ICNS. It also writes the check-box indicators, which
// the window shows as drawings (SVG), from one table of states, so that every state is drawn
// the same way. Not part of the build; run it after changing a drawing or the table:
//
//   g++ -std=c++20 -fPIC render_images.cpp -o /tmp/render_images
//       $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
//   QT_QPA_PLATFORM=offscreen /tmp/render_images
//
// (from this folder; it writes into the folder above).

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

QImage render(const QString& svg_path, QSize size) {
  QSvgRenderer renderer(svg_path);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(svg_path));
    std::exit(1);
  }
  if (!size.isValid()) size = renderer.defaultSize();
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  painter.end();
  return image;
}

void save_png(const QImage& image, const QString& path) {
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

void put16(QByteArray& out, quint16 value) {
  const quint16 le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, quint32 value) {
  const quint32 le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), 4);
}

// One ICO image entry: a 32-bit BMP without file header, bottom-up, followed by its AND mask.
QByteArray ico_bitmap(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int size = image.width();
  QByteArray out;
  put32(out, 40);
  put32(out, size);
  put32(out, size * 2);
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < size; ++x) {
      out.append(static_cast<char>(qBlue(row[x])));
      out.append(static_cast<char>(qGreen(row[x])));
      out.append(static_cast<char>(qRed(row[x])));
      out.append(static_cast<char>(qAlpha(row[x])));
    }
  }
  const int mask_row_bytes = ((size + 31) / 32) * 4;
  for (int y = size - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QByteArray mask(mask_row_bytes, '\0');
    for (int x = 0; x < size; ++x) {
      if (qAlpha(row[x]) == 0) mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(mask);
  }
  return out;
}

// Writes `bytes` to `path`; a failed write ends the tool.
void save_bytes(const QByteArray& bytes, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

void save_ico(const QString& svg_path, const std::vector<int>& sizes, const QString& path) {
  std::vector<QByteArray> bitmaps;
  for (int size : sizes) bitmaps.push_back(ico_bitmap(render(svg_path, QSize(size, size))));
  QByteArray out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<quint16>(sizes.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    out.append(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.append(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.append('\0');
    out.append('\0');
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<quint32>(bitmaps[i].size()));
    put32(out, offset);
    offset += static_cast<quint32>(bitmaps[i].size());
  }
  for (const QByteArray& bitmap : bitmaps) out.append(bitmap);
  save_bytes(out, path);
}

// The mark inside a check-box indicator.
enum class Mark { NONE, CHECK, DASH };

// One check-box indicator: its file, the fill and outline of its rounded square, and its mark.
struct CheckBoxImage {
  const char* file;
  const char* fill;
  const char* outline;
  Mark mark;
  const char* mark_colour;
};

// Unchecked, checked and partially checked, each plain, hovered, pressed and disabled. The
// partial state is the checked look with a dash in place of the tick.
const CheckBoxImage CHECK_BOX_IMAGES[] = {
    {"checkbox.svg", "#ffffff", "#8a8f94", Mark::NONE, ""},
    {"checkbox-hover.svg", "#f2f8ff", "#3a8ee6", Mark::NONE, ""},
    {"checkbox-pressed.svg", "#d9e9fb", "#2466b0", Mark::NONE, ""},
    {"checkbox-disabled.svg", "#efefef", "#c6c6c6", Mark::NONE, ""},
    {"checkbox-checked.svg", "#2f7fd8", "#2f7fd8", Mark::CHECK, "#ffffff"},
    {"checkbox-checked-hover.svg", "#4a95e8", "#4a95e8", Mark::CHECK, "#ffffff"},
    {"checkbox-checked-pressed.svg", "#1f5fa6", "#1f5fa6", Mark::CHECK, "#ffffff"},
    {"checkbox-checked-disabled.svg", "#c6c6c6", "#c6c6c6", Mark::CHECK, "#f7f7f7"},
    {"checkbox-partial.svg", "#2f7fd8", "#2f7fd8", Mark::DASH, "#ffffff"},
    {"checkbox-partial-hover.svg", "#4a95e8", "#4a95e8", Mark::DASH, "#ffffff"},
    {"checkbox-partial-pressed.svg", "#1f5fa6", "#1f5fa6", Mark::DASH, "#ffffff"},
    {"checkbox-partial-disabled.svg", "#c6c6c6", "#c6c6c6", Mark::DASH, "#f7f7f7"},
};

QByteArray check_box_svg(const CheckBoxImage& image) {
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">\n";
  svg += QStringLiteral(
             "  <rect x=\"0.75\" y=\"0.75\" width=\"14.5\" height=\"14.5\" rx=\"2.5\" fill=\"%1\" stroke=\"%2\" "
             "stroke-width=\"1.5\"/>\n")
             .arg(QLatin1String(image.fill), QLatin1String(image.outline))
             .toUtf8();
  if (image.mark == Mark::CHECK) {
    svg += QStringLiteral(
               "  <path d=\"M4 8.3 L6.9 11.1 L12.2 5.1\" fill=\"none\" stroke=\"%1\" stroke-width=\"2\" "
               "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n")
               .arg(QLatin1String(image.mark_colour))
               .toUtf8();
  } else if (image.mark == Mark::DASH) {
    svg += QStringLiteral(
               "  <path d=\"M4.5 8 L11.5 8\" fill=\"none\" stroke=\"%1\" stroke-width=\"2\" "
               "stroke-linecap=\"round\"/>\n")
               .arg(QLatin1String(image.mark_colour))
               .toUtf8();
  }
  svg += "</svg>\n";
  return svg;
}

void save_check_boxes(const QString& target) {
  for (const CheckBoxImage& image : CHECK_BOX_IMAGES) {
    const QString path = target + "/" + QLatin1String(image.file);
    save_bytes(check_box_svg(image), path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QDir source = QDir::current();
  const QString target = source.absoluteFilePath(QStringLiteral(".."));

  for (const QString& name : source.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
    if (name == QStringLiteral("pellix.svg")) continue;
    const QString base = name.chopped(4);
    save_png(render(source.absoluteFilePath(name), QSize()), target + "/" + base + ".png");
  }

  save_check_boxes(target);

  const QString logo = source.absoluteFilePath(QStringLiteral("pellix.svg"));
  save_png(render(logo, QSize(302, 302)), target + QStringLiteral("/pellix-about.png"));
  save_ico(logo, {16, 24, 32, 48, 64, 128}, target + QStringLiteral("/pellix.ico"));
  QImageWriter icns(target + QStringLiteral("/pellix.icns"), "icns");
  if (!icns.write(render(logo, QSize(256, 256)))) {
    std::fprintf(stderr, "cannot write pellix.icns: %s\n", qPrintable(icns.errorString()));
    return 1;
  }
  return 0;
}
