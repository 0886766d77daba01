// What the command needs from the operating system that differs between
// POSIX and Windows: interruptions (Ctrl-C, termination requests) and
// whether a stream is a terminal. plataforma_posix.cc and
// plataforma_windows.cc implement it; CMake builds one.
#ifndef CLI_PLATAFORMA_H_
#define CLI_PLATAFORMA_H_

#include <cstdio>
#include <functional>
#include <memory>

namespace cli {

// Exit statuses of an interrupted run, as shells report death by SIGINT
// and SIGTERM.
inline constexpr int kSalidaCtrlC = 130;
inline constexpr int kSalidaTerminar = 143;

// Watches for interruptions while alive.
//
// The first interruption calls `al_parar` with the exit status the run
// should end with (kSalidaCtrlC for Ctrl-C, kSalidaTerminar for SIGTERM),
// once, from a thread of the watcher's own (never from a signal handler),
// so it may lock and write. The second one ends the process at once with
// its own status: the temporary files of photos in flight are removed first
// (stamping::borrar_temporales_en_curso), nothing else runs.
//
// Destroying it waits for a call of `al_parar` in progress; once it is
// destroyed nothing of it runs, so `al_parar` may refer to whatever outlives
// the watcher. (On Windows the console runs its handler on a thread of the
// system's, which may still be running then: that handler touches only
// what lasts as long as the process.)
//
// POSIX: construct it before any other thread is started (the signals are
// blocked in the constructing thread, and threads inherit that), so that
// only the watcher ever receives them. Not copyable.
class VigiaInterrupciones {
 public:
  explicit VigiaInterrupciones(std::function<void(int salida)> al_parar);
  ~VigiaInterrupciones();
  VigiaInterrupciones(const VigiaInterrupciones&) = delete;
  VigiaInterrupciones& operator=(const VigiaInterrupciones&) = delete;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

bool es_terminal(std::FILE* flujo);

// Makes the terminal show the program's UTF-8 text as such. On Windows the
// console's output code page is its own (850 on a Spanish system, whatever
// the program's code page is), so it is switched to UTF-8 for the run and
// back at exit. Nothing to do on POSIX terminals. Call once, first thing.
void preparar_consola();

}  // namespace cli

#endif  // CLI_PLATAFORMA_H_
