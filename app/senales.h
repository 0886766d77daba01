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
// the photo in hand is not failed by them. On Windows the requests are the
// console's control events (see senales_windows.cc).
#ifndef APP_SENALES_H_
#define APP_SENALES_H_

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

}  // namespace app

#endif  // APP_SENALES_H_
