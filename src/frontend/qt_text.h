// Text at the boundary between the engine and Qt. The engine keeps texts as
// 8-bit Latin-1 bytes; Qt works in Unicode. Latin-1 is the one conversion for
// texts; file paths use the file system's own encoding so that a chosen file
// can be opened again.
#pragma once

#include <QFile>
#include <QString>
#include <string>

inline QString qt_from_latin1(const char* text) { return QString::fromLatin1(text ? text : ""); }
inline QString qt_from_latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
// Characters outside Latin-1 become '?'.
inline std::string qt_to_latin1(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

inline QString qt_from_path(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
inline std::string qt_to_path(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
