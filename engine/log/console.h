// Whether the log's console is a terminal, which shows the log's colours: stderr's own
// answer on the desktop (desktop/console_desktop.cpp), never in the browser, whose console
// shows no terminal colours (web/console_web.cpp).
#pragma once

namespace engine {

bool ConsoleIsTerminal();

}  // namespace engine
