/*
 * Asks isatty about stderr once and reuses that answer for the whole run.
 */
#include <unistd.h>

#include <cstdio>

#include "engine/log/console.h"

namespace engine {

bool ConsoleIsTerminal() {
  static const bool tty = isatty(fileno(stderr)) != 0;
  return tty;
}

}  // namespace engine
