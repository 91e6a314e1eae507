# Writes the service worker (web/sw.js) into the build folder with its cache name: the
# game's version and a digest of the files it keeps, so every new build is a new cache.
#   cmake -DDIR=build-web -DVERSION=0.1.0 -DTEMPLATE=web/sw.js -DFILES="a;b" -P web_offline.cmake
set(digests "")
foreach(file ${FILES})
  file(SHA256 ${DIR}/${file} digest)
  string(APPEND digests "${digest}")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING "${digest}" 0 12 digest)
set(QUORL_CACHE "quorl-${VERSION}-${digest}")
set(QUORL_FILES "")
foreach(file ${FILES})
  if(QUORL_FILES)
    string(APPEND QUORL_FILES ", ")
  endif()
  string(APPEND QUORL_FILES "'${file}'")
endforeach()
configure_file(${TEMPLATE} ${DIR}/sw.js @ONLY)
