/*
 * Checks that a text value signals real changes only, and that a bound line edit and its value
 * follow each other.
 */
#include "app/variable_texto.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace app {

class VariableTextoTest : public QObject {
  Q_OBJECT

 private slots:
  void AnnouncesOnlyRealChanges() {
    VariableTexto variable;
    QSignalSpy avisos(&variable, &VariableTexto::cambiado);
    variable.set("/fotos");
    variable.set("/fotos");
    variable.set("");
    // A null QString equals an empty one, so this holds after set("").
    QCOMPARE(variable.get(), QString());
    // The first set and the emptying; the repeated "/fotos" adds none.
    QCOMPARE(avisos.count(), 2);
    QCOMPARE(avisos.at(0).at(0).toString(), QString("/fotos"));
  }

  void BindsBothWays() {
    VariableTexto variable;
    variable.set("/antes");
    QLineEdit campo;
    vincular(variable, &campo);
    QCOMPARE(campo.text(), QString("/antes"));

    // Without this the typed text would be appended to "/antes".
    campo.clear();
    QTest::keyClicks(&campo, "/mis fotos");
    campo.insert("/ñandú");
    QCOMPARE(variable.get(), QString("/mis fotos/ñandú"));

    variable.set("/elegida");
    QCOMPARE(campo.text(), QString("/elegida"));
  }
};

}  // namespace app

QTEST_MAIN(app::VariableTextoTest)
#include "variable_texto_test.moc"
