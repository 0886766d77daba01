/*
 * Turns a drag's URL list into one folder path, judging by the first URL alone; a path that
 * doesn't exist yields its parent, as a file does.
 */
#include "app/soltar.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMimeData>
#include <QUrl>

namespace app {

std::optional<QString> carpeta_soltada(const QMimeData& datos) {
  const QList<QUrl> urls = datos.urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return std::nullopt;
  const QFileInfo info(urls.front().toLocalFile());
  return QDir::toNativeSeparators(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

}  // namespace app
