#include "app/variable_texto.h"

#include <QLineEdit>

namespace app {

void VariableTexto::set(const QString& texto) {
  if (texto == texto_) return;
  texto_ = texto;
  emit cambiado(texto_);
}

void vincular(VariableTexto& variable, QLineEdit* campo) {
  campo->setText(variable.get());
  QObject::connect(campo, &QLineEdit::textChanged, &variable, &VariableTexto::set);
  // Rewriting the field would move the cursor to its end, so a text the field
  // already holds is left alone.
  QObject::connect(&variable, &VariableTexto::cambiado, campo, [campo](const QString& texto) {
    if (campo->text() != texto) campo->setText(texto);
  });
}

}  // namespace app
