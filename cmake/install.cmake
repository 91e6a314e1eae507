# The installed game: `cmake --install` (make install) and the Debian package (make package).
#
#   bin/quorl                                   the game
#   share/quorl/                                its assets (assets/ and the build's fonts and icons)
#   share/applications/quorl.desktop            the launcher's entry (package/quorl.desktop)
#   share/icons/hicolor/NxN/apps/quorl.png      the icon at each size, and scalable/apps/quorl.svg
#
# The icon is drawn once, as assets/Icon/quorl.svg; every PNG (the window's, the launcher's,
# the web page's) is rendered from it here.

set(QUORL_ICON_SVG ${CMAKE_SOURCE_DIR}/assets/Icon/quorl.svg)
set(QUORL_ICON_SIZES 16 24 32 48 64 128 256 512)
find_program(QUORL_RSVG rsvg-convert)
if(NOT QUORL_RSVG)
  message(FATAL_ERROR "The icons are rendered with rsvg-convert (package librsvg2-bin): run scripts/install-deps")
endif()
set(QUORL_ICON_PNGS)
foreach(size ${QUORL_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/assets/Icon/quorl-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/Icon
    COMMAND ${QUORL_RSVG} --width ${size} --height ${size} --output ${png} ${QUORL_ICON_SVG}
    DEPENDS ${QUORL_ICON_SVG} VERBATIM)
  list(APPEND QUORL_ICON_PNGS ${png})
endforeach()
add_custom_target(quorl_icons ALL DEPENDS ${QUORL_ICON_PNGS})
add_dependencies(quorl quorl_icons)

# Installing and packing take the build as it is (make install and make package build first): a
# package made while tests run never relinks the binary under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
install(TARGETS quorl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The stored solutions are the tests' and the level tools' (levelgen verify), not the player's.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${QUORL_INSTALL_ASSETS} PATTERN LevelSolutions EXCLUDE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/ DESTINATION ${QUORL_INSTALL_ASSETS})
install(FILES ${CMAKE_SOURCE_DIR}/package/quorl.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${QUORL_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/assets/Icon/quorl-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quorl.png)
endforeach()
install(FILES ${QUORL_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The Debian package: build/quorl_<version>_<arch>.deb. dpkg-shlibdeps names the packages of
# the libraries the game links; those it opens at run time (GLFW, OpenAL, OpenSSL's crypto
# library and the GL one under GLFW) are looked up here, each as the package that holds this
# machine's copy, so the names fit the Debian release the package is built on.
set(QUORL_OPENED_LIBRARIES libglfw.so.3 libopenal.so.1 libcrypto.so.3 libGL.so.1)
set(QUORL_OPENED_PACKAGES)
execute_process(COMMAND ldconfig -p OUTPUT_VARIABLE QUORL_LDCONFIG ERROR_QUIET)
foreach(soname ${QUORL_OPENED_LIBRARIES})
  string(REGEX MATCH "${soname} \\(libc6,x86-64[^)]*\\) => ([^\n]+)" found "${QUORL_LDCONFIG}")
  if(NOT found)
    string(REGEX MATCH "${soname} \\([^)]*\\) => ([^\n]+)" found "${QUORL_LDCONFIG}")
  endif()
  set(package)
  if(found)
    # dpkg knows the file by its real path (/usr/lib/..., where /lib is a link to usr/lib).
    file(REAL_PATH ${CMAKE_MATCH_1} library)
    execute_process(COMMAND dpkg-query -S ${library} OUTPUT_VARIABLE owner ERROR_QUIET)
    string(REGEX MATCH "^([^:,]+)" package "${owner}")
  endif()
  if(package)
    list(APPEND QUORL_OPENED_PACKAGES ${package})
  else()
    message(STATUS "Package: no Debian package holds ${soname}; the .deb will not depend on it")
  endif()
endforeach()
list(JOIN QUORL_OPENED_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rope-untangling puzzle game")
set(CPACK_PACKAGE_DESCRIPTION "Quorl is a puzzle of tangled ropes: move each rope's plug from socket to socket until every rope hangs free.")
set(CPACK_PACKAGE_CONTACT "The Quorl developers <quorl@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A GL driver to draw with, and addr2line, which names the game's own frames in a crash report.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, binutils")
include(CPack)
