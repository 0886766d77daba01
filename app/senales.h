// The system's requests to end the program, handled like the user closing
// the window: a run finishes the photo in hand and stops, then the program
// ends through its main loop, so no photo is left half-written and no
// temporary file stays behind.
//
// On POSIX systems the requests are SIGTERM (logout, shutdown, `kill`),
// SIGINT (Ctrl+C in the terminal that started the program) and SIGHUP (that
// terminal going away). A signal whose disposition was inherited as ignored
// (as `nohup` leaves SIGHUP) stays ignored. The handler does nothing but
// write a byte to a pipe; the event loop reads it and closes the window on
// the GUI thread. Signals restart interrupted system calls (SA_RESTART), so
// the photo in hand is not failed by them.
//
// On Windows the window is a windowed program: the session's end (logoff,
// shutdown, an installer's restart) reaches it as WM_QUERYENDSESSION, which
// Qt answers yes, then WM_ENDSESSION, after which the system may end the
// process at any moment. So WM_ENDSESSION is answered only once the photos
// in hand are finished, and no photo is begun after it
// (cerrar_por_fin_de_sesion). The console's control events are
// answered too, for a program started from a console (see
// senales_windows.cc).
#ifndef APP_SENALES_H_
#define APP_SENALES_H_

#include <QEvent>

class QWidget;

namespace app {

// Starts turning the requests into closing `ventana`, which must outlive the
// main loop. Call once, on the GUI thread, before the main loop starts. If
// the platform's machinery can't be set up, the program simply keeps the
// system's default behaviour.
void cerrar_ventana_con_senales(QWidget* ventana);

// What a request does, on every platform (GUI thread only): a modal box or
// folder chooser in front is dismissed, as it would otherwise hold the end
// back until someone answers it, then `ventana` is closed.
void cerrar_por_peticion(QWidget* ventana);

// What the session's end does (GUI thread only): the system may end the
// process as soon as the current message is answered, so the window is sent
// an evento_fin_de_sesion() at once, on which a run begins no other photo
// and finishes those in hand before the event returns (the photos done stay
// done and none is left half-written); then, from the event loop, it is
// closed as by cerrar_por_peticion().
void cerrar_por_fin_de_sesion(QWidget* ventana);
QEvent::Type evento_fin_de_sesion();

}  // namespace app

#endif  // APP_SENALES_H_
