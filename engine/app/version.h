// The game's version: project(quorl VERSION ...) in the top CMakeLists.txt, the one number
// that --version, the crash reports and the Debian package show.
#pragma once

namespace engine {
const char* Version();
}
