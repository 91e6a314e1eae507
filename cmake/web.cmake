# The browser build (emcmake cmake --preset web): the game as quorl.js + quorl.wasm +
# quorl.data, our own page web/quorl.html and the crypto modules, in build-web/.
# Emscripten's libc++ and system headers stand in for Debian's; only the header-only
# libraries are shared, through a folder of links (never -I/usr/include).
set(QUORL_WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${QUORL_WEB_INCLUDE}/GL)
foreach(link nlohmann stb GL/glcorearb.h)
  if(NOT EXISTS ${QUORL_WEB_INCLUDE}/${link})
    file(CREATE_LINK /usr/include/${link} ${QUORL_WEB_INCLUDE}/${link} SYMBOLIC)
  endif()
endforeach()

# The engine with its browser back ends in place of the desktop's (SQLite, OpenSSL, shared
# libraries, threads, mapped files); every folder of the game. A module's web/ folder holds
# what the browser does differently, its desktop/ folder what the desktop does instead.
file(GLOB_RECURSE QUORL_WEB_SOURCES CONFIGURE_DEPENDS
  engine/*.cpp game/*.cpp check/*.cpp levels/*.cpp persist/*.cpp menus/*.cpp coins/*.cpp util/*.cpp app/*.cpp)
list(FILTER QUORL_WEB_SOURCES EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/(.*/)?desktop/")

set(QUORL_WEB_FLAGS -fexceptions)
# Emscripten's linker runs on node and needs Debian's acorn.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
list(REMOVE_ITEM QUORL_WEB_SOURCES ${CMAKE_SOURCE_DIR}/app/main.cpp)
list(REMOVE_ITEM QUORL_WARNINGS -Wshadow=local)  # g++ only; the desktop build keeps it
add_library(quorl_web_objects OBJECT ${QUORL_WEB_SOURCES})
target_include_directories(quorl_web_objects PUBLIC ${CMAKE_SOURCE_DIR} ${QUORL_WEB_INCLUDE})
target_compile_options(quorl_web_objects PUBLIC ${QUORL_WARNINGS} ${QUORL_WEB_FLAGS} -Wno-deprecated-experimental-coroutine)
target_compile_definitions(quorl_web_objects PUBLIC QUORL_HAS_GLFW=1 QUORL_SOURCE_ASSETS="/assets" QUORL_BUILD_ASSETS="/assets")
target_precompile_headers(quorl_web_objects PRIVATE <nlohmann/json.hpp> <string> <vector> <memory> <functional> <map> <unordered_map> <algorithm>)

# Types register themselves from static initialisers: every object file goes in (an
# object library linked directly gives all of its objects).
add_executable(quorl app/main.cpp)
target_link_libraries(quorl PRIVATE quorl_web_objects)
set_target_properties(quorl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} SUFFIX ".js")

# The crypto test's probe: the same engine and protected files, under node, on the host's files.
add_executable(crypto_probe tests/persist/web_crypto/crypto_probe.cpp)
target_link_libraries(crypto_probe PRIVATE quorl_web_objects)
set_target_properties(crypto_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} SUFFIX ".js")
target_link_options(crypto_probe PRIVATE -fexceptions -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
  -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lidbfs.js -lopenal "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js")
add_dependencies(crypto_probe quorl_web_page)

# The hint's benchmark as the browser runs the search (the same wasm code, under node, on the
# host's asset folder): make bench-web builds and prints it beside the page's figures; make web
# and CI leave it out.
add_executable(bench_hint EXCLUDE_FROM_ALL bench/bench_hint.cpp)
target_link_libraries(bench_hint PRIVATE quorl_web_objects)
set_target_properties(bench_hint PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} SUFFIX ".js")
target_link_options(bench_hint PRIVATE -fexceptions -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
  -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lidbfs.js -lopenal "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js")

# The page and its modules: web/quorl.html, the crypto module and the nine @noble files it
# imports (from node_modules, installed by scripts/install-deps with npm ci).
set(QUORL_NOBLE ${CMAKE_SOURCE_DIR}/node_modules/@noble)
if(NOT EXISTS ${QUORL_NOBLE}/ciphers/aes.js OR NOT EXISTS ${QUORL_NOBLE}/hashes/pbkdf2.js)
  message(FATAL_ERROR "The web build needs the npm packages @noble/ciphers and @noble/hashes: run scripts/install-deps")
endif()
set(QUORL_WEB_PAGE_FILES
  web/quorl.html:quorl.html web/crypto.mjs:crypto.mjs web/quorl.webmanifest:quorl.webmanifest
  ciphers/aes.js ciphers/_polyval.js ciphers/utils.js
  hashes/pbkdf2.js hashes/hmac.js hashes/utils.js hashes/legacy.js hashes/_md.js hashes/_u64.js)
set(QUORL_WEB_PAGE_OUTPUTS)
foreach(entry ${QUORL_WEB_PAGE_FILES})
  if(entry MATCHES "^(.*):(.*)$")
    set(from ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1})
    set(to ${CMAKE_BINARY_DIR}/${CMAKE_MATCH_2})
  else()
    set(from ${QUORL_NOBLE}/${entry})
    set(to ${CMAKE_BINARY_DIR}/noble/${entry})
  endif()
  add_custom_command(OUTPUT ${to} DEPENDS ${from} COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to} VERBATIM)
  list(APPEND QUORL_WEB_PAGE_OUTPUTS ${to})
endforeach()

# The icons of the page and the installed web app, from the one drawing the game's icon is
# (assets/Icon/quorl.svg): 192 and 512 px, a 180 px one for iOS's home screen, and a maskable
# 512 px one whose art keeps inside the 80 % circle a launcher may cut it to, on a full tile.
find_program(QUORL_RSVG rsvg-convert)
if(NOT QUORL_RSVG)
  message(FATAL_ERROR "The web build renders its icons with rsvg-convert (package librsvg2-bin): run scripts/install-deps")
endif()
set(QUORL_ICON_SVG ${CMAKE_SOURCE_DIR}/assets/Icon/quorl.svg)
set(QUORL_WEB_ICONS icons/quorl-180.png icons/quorl-192.png icons/quorl-512.png icons/quorl-maskable-512.png)
foreach(size 180 192 512)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icons/quorl-${size}.png DEPENDS ${QUORL_ICON_SVG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND ${QUORL_RSVG} --width ${size} --height ${size} --output ${CMAKE_BINARY_DIR}/icons/quorl-${size}.png ${QUORL_ICON_SVG}
    VERBATIM)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icons/quorl-maskable-512.png DEPENDS ${QUORL_ICON_SVG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND ${QUORL_RSVG} --page-width 512 --page-height 512 --width 400 --height 400 --left 56 --top 56
          --background-color "#1f2c5c" --output ${CMAKE_BINARY_DIR}/icons/quorl-maskable-512.png ${QUORL_ICON_SVG}
  VERBATIM)
foreach(icon ${QUORL_WEB_ICONS})
  list(APPEND QUORL_WEB_PAGE_OUTPUTS ${CMAKE_BINARY_DIR}/${icon})
endforeach()
add_custom_target(quorl_web_page ALL DEPENDS ${QUORL_WEB_PAGE_OUTPUTS})
# Node (the crypto test's probe) reads the @noble files as the ES modules they are.
file(WRITE ${CMAKE_BINARY_DIR}/noble/package.json "{ \"type\": \"module\" }\n")

# The font, cut down to the characters the game can show (it is most of the download);
# the whole font where fonttools is missing.
set(QUORL_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(QUORL_WEB_FONT ${CMAKE_BINARY_DIR}/Fonts/DejaVuSans.ttf)
find_program(QUORL_PYFTSUBSET pyftsubset)
if(QUORL_PYFTSUBSET)
  add_custom_command(OUTPUT ${QUORL_WEB_FONT} DEPENDS ${QUORL_FONT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Fonts
    COMMAND ${QUORL_PYFTSUBSET} ${QUORL_FONT} --output-file=${QUORL_WEB_FONT}
            --unicodes=U+0020-007E,U+00A0-024F,U+0300-036F,U+1E00-1EFF,U+2010-2027,U+2030-205E,U+20AC,U+2190-2193,U+25A0-25FF,U+2600-26FF,U+2713-2717,U+FFFD
            --layout-features= --no-hinting --desubroutinize --drop-tables+=FFTM,GDEF,GPOS,GSUB,kern,hdmx,VDMX,LTSH
    VERBATIM)
else()
  message(STATUS "pyftsubset (Debian: fonttools) not found: the web build ships the whole font")
  add_custom_command(OUTPUT ${QUORL_WEB_FONT} DEPENDS ${QUORL_FONT}
    COMMAND ${CMAKE_COMMAND} -E copy ${QUORL_FONT} ${QUORL_WEB_FONT} VERBATIM)
endif()
add_custom_target(quorl_web_font DEPENDS ${QUORL_WEB_FONT})
add_dependencies(quorl quorl_web_font quorl_web_page)

file(GLOB_RECURSE QUORL_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET quorl APPEND PROPERTY LINK_DEPENDS
  ${QUORL_ASSET_FILES} ${QUORL_WEB_FONT} ${CMAKE_SOURCE_DIR}/web/pre.js)
# The page's WebGL 2 check makes the game's context (web/quorl.html): the engine takes it
# instead of asking the browser a second time. The renderer needs no WebGL extension, so none
# is turned on (emscripten would otherwise ask for each one the browser has, some 30 calls
# that wait for its GPU process at start).
target_link_options(quorl PRIVATE
  -fexceptions
  -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sGL_PREINITIALIZED_CONTEXT=1
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -lidbfs.js -lopenal
  -sLZ4=1
  -sEXPORTED_RUNTIME_METHODS=ccall
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${QUORL_WEB_FONT}@/assets/Fonts/DejaVuSans.ttf")

# The service worker, written once the game is linked: it keeps these files for play with the
# network gone, in a cache named after the version and the files' digest.
set(QUORL_OFFLINE_FILES quorl.html quorl.js quorl.wasm quorl.data quorl.webmanifest crypto.mjs ${QUORL_WEB_ICONS})
foreach(entry ${QUORL_WEB_PAGE_FILES})
  if(NOT entry MATCHES ":")
    list(APPEND QUORL_OFFLINE_FILES noble/${entry})
  endif()
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR} -DVERSION=${PROJECT_VERSION} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js
          "-DFILES=${QUORL_OFFLINE_FILES}" -P ${CMAKE_SOURCE_DIR}/cmake/web_offline.cmake
  DEPENDS quorl ${QUORL_WEB_PAGE_OUTPUTS} ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/cmake/web_offline.cmake
  VERBATIM)
add_custom_target(quorl_web_offline ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
