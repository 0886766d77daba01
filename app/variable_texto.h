// An observable text value, the Qt counterpart of a toolkit string variable:
// it holds one QString and announces every change of it.
//
// vincular() binds a value to a line edit both ways: typing (or any other
// change of the field's text) stores the new text in the value, and a text
// set on the value shows in the field at once. Setting the text a value
// already holds announces nothing, which is what keeps the two sides from
// echoing each other forever.
#ifndef APP_VARIABLE_TEXTO_H_
#define APP_VARIABLE_TEXTO_H_

#include <QObject>
#include <QString>

class QLineEdit;

namespace app {

class VariableTexto : public QObject {
  Q_OBJECT

 public:
  explicit VariableTexto(QObject* padre = nullptr) : QObject(padre) {}

  const QString& get() const { return texto_; }
  // Emits cambiado() only when `texto` differs from the current text.
  void set(const QString& texto);

 signals:
  void cambiado(const QString& texto);

 private:
  QString texto_;
};

// Makes `campo` show `variable` and `variable` follow `campo`. The field takes
// the value's current text first. Both must outlive the binding's use; the
// connections go with whichever object is destroyed first.
void vincular(VariableTexto& variable, QLineEdit* campo);

}  // namespace app

#endif  // APP_VARIABLE_TEXTO_H_
