// The folder that a drag from the file manager carries: the first item's
// own folder when it is one, the folder holding it when it is a file, in
// the system's separators. Nothing (std::nullopt) when the drag carries no
// item or its first item is not on this machine (a web link): the window
// then refuses the drop.
#ifndef APP_SOLTAR_H_
#define APP_SOLTAR_H_

#include <optional>

#include <QString>

class QMimeData;

namespace app {

std::optional<QString> carpeta_soltada(const QMimeData& datos);

}  // namespace app

#endif  // APP_SOLTAR_H_
