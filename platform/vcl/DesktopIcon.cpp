#include "platform/vcl/DesktopIcon.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QStandardPaths>
#include <QStringList>

#include <string>

#include "platform/files/ReadWholeFile.h"

namespace {

// A .desktop file is a few kilobytes; a bigger one is not read.
constexpr qint64 kMaxDesktopFileSize = 256 * 1024;
// An icon picture named by a path is at most this big, as file and as picture.
constexpr qint64 kMaxIconFileSize = 4 * 1024 * 1024;
constexpr int kMaxIconSide = 1024;

QImage ThemeIcon(const QString& name, int size) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || !QIcon::hasThemeIcon(name)) return {};
  return QIcon::fromTheme(name).pixmap(size, size).toImage();
}

// The bytes of a plain file of at most maxBytes, empty when there is none. Links are resolved
// first (desktop files and icons are often links), then the file is read in one go: a FIFO or
// device at the name is refused at once instead of waited for.
QByteArray PlainFileBytes(const QString& path, qint64 maxBytes) {
  const QString resolved = QFileInfo(path).canonicalFilePath();
  if (resolved.isEmpty()) return {};
  std::string bytes;
  if (!platform::ReadWholeFile(QFile::encodeName(resolved).toStdString(), static_cast<uint64_t>(maxBytes), bytes))
    return {};
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QImage PictureFile(const QString& path, int size) {
  QByteArray bytes = PlainFileBytes(path, kMaxIconFileSize);
  if (bytes.isEmpty()) return {};
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The name's extension is the first guess at the format, the content the next.
  QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
  const QSize picture = reader.size();
  if (!picture.isValid() || picture.width() > kMaxIconSide || picture.height() > kMaxIconSide) return {};
  QImage image = reader.read();
  if (image.isNull()) return {};
  return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The Icon= value of the [Desktop Entry] group; empty when there is none.
QString DesktopFileIcon(const QString& path) {
  // A plain file only (a pipe or a device under that name is passed over).
  const QByteArray bytes = PlainFileBytes(path, kMaxDesktopFileSize);
  bool inEntry = false;
  for (const QByteArray& raw : bytes.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      inEntry = line == "[Desktop Entry]";
    } else if (inEntry && line.startsWith("Icon")) {
      const int equals = line.indexOf('=');
      if (equals > 0 && line.left(equals).trimmed() == "Icon") return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
  }
  return {};
}

}  // namespace

QImage DesktopProgramIcon(const std::string& path, int size) {
  if (path.empty() || size <= 0) return {};
  const QString name = QFileInfo(QString::fromStdString(path)).completeBaseName();
  if (name.isEmpty()) return {};
  if (QImage icon = ThemeIcon(name, size); !icon.isNull()) return icon;
  const QString entry =
      QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("applications/") + name + ".desktop");
  if (entry.isEmpty()) return {};
  const QString icon = DesktopFileIcon(entry);
  if (icon.startsWith(QLatin1Char('/'))) return PictureFile(icon, size);
  return ThemeIcon(icon, size);
}
