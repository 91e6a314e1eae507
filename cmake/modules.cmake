# Engine modules and game folders as libraries whose links the build enforces.
#
#   quorl_module(engine/audio USES engine/core engine/log LIBS OpenAL::OpenAL)
#
# declares the folder as one library (HEADERS_ONLY: only its headers), quorl_<folder with _ for />, made of every .cpp
# under it (files in a web/ subfolder only in the Emscripten build, files in a desktop/
# subfolder only outside it). A module sees the headers of the modules it USES, of theirs in turn, and its own; no others.
# Each module's headers are reached through a folder of its own in the build tree
# (build/modules/<name>/<folder> links to the sources), so an include of a module it
# does not use is "No such file or directory". LIBS are outside libraries its code
# or headers use.
#
#   quorl_program(quorl SOURCES app/main.cpp USES app engine/app)
#
# builds a program from every module it uses, directly or not. Types register
# themselves from static initialisers, so a program takes every object file of
# those modules (object libraries, never archives whose unreferenced members the
# linker would drop).
#
# quorl_finish_modules() at the end of the top CMakeLists.txt wires it all up,
# so modules may be declared in any order.

set(QUORL_MODULE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/modules)

function(quorl_module_name dir out)
  string(REPLACE "/" "_" name "${dir}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(quorl_module dir)
  cmake_parse_arguments(M "HEADERS_ONLY" "" "USES;LIBS;EXCLUDE" ${ARGN})
  quorl_module_name(${dir} name)
  if(dir MATCHES "^engine/")
    foreach(use ${M_USES})
      if(NOT use MATCHES "^engine/")
        message(FATAL_ERROR "${dir} uses ${use}: engine modules never use the game's folders")
      endif()
    endforeach()
  endif()
  set(sources)
  if(NOT M_HEADERS_ONLY)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  endif()
  if(EMSCRIPTEN)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/(.*/)?desktop/")
  else()
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/(.*/)?web/")
  endif()
  foreach(excluded ${M_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${excluded})
  endforeach()

  # An include with ".." in its path ("../ui/canvas.h", "engine/core/../ui/canvas.h")
  # would reach a module this one does not use, past the header folders below: refused.
  file(GLOB_RECURSE own_files ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(file ${own_files})
    file(STRINGS ${file} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?[.][.]/")
    if(climbing)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
      message(FATAL_ERROR "${shown}: ${climbing}: include another module by its path from the top")
    endif()
  endforeach()

  # The module's own header folder: <root>/<name>/<dir> -> the sources.
  set(include_dir ${QUORL_MODULE_INCLUDE_ROOT}/${name})
  get_filename_component(link_parent ${include_dir}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${include_dir}/${dir} SYMBOLIC)

  if(sources)
    add_library(quorl_${name} OBJECT ${sources})
    target_compile_options(quorl_${name} PRIVATE ${QUORL_WARNINGS})
    if(QUORL_PCH)
      target_precompile_headers(quorl_${name} REUSE_FROM quorl_pch)
    endif()
    set(scope PUBLIC)
  else()
    add_library(quorl_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  set_property(GLOBAL APPEND PROPERTY QUORL_MODULES ${dir})
  set_property(GLOBAL PROPERTY QUORL_MODULE_USES_${name} ${M_USES})
  set_property(GLOBAL PROPERTY QUORL_MODULE_LIBS_${name} ${M_LIBS})
  set_property(GLOBAL PROPERTY QUORL_MODULE_SCOPE_${name} ${scope})
endfunction()

# The modules a set of modules uses, directly or not, themselves included.
function(quorl_module_closure out)
  set(seen)
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo dir)
    if(dir IN_LIST seen)
      continue()
    endif()
    get_property(known GLOBAL PROPERTY QUORL_MODULES)
    if(NOT dir IN_LIST known)
      message(FATAL_ERROR "'${dir}' is not a module (declare it with quorl_module)")
    endif()
    list(APPEND seen ${dir})
    quorl_module_name(${dir} name)
    get_property(uses GLOBAL PROPERTY QUORL_MODULE_USES_${name})
    list(APPEND todo ${uses})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Modules, the engine's and the game's folders alike, form a directed graph without
# cycles. Pairs listed in QUORL_TOLERATED_CYCLES ("a|b") are let through while they
# are undone.
function(quorl_check_cycles)
  get_property(modules GLOBAL PROPERTY QUORL_MODULES)
  foreach(dir ${modules})
    quorl_module_name(${dir} name)
    get_property(uses GLOBAL PROPERTY QUORL_MODULE_USES_${name})
    foreach(use ${uses})
      quorl_module_closure(reach ${use})
      if(dir IN_LIST reach AND NOT "${dir}|${use}" IN_LIST QUORL_TOLERATED_CYCLES
         AND NOT "${use}|${dir}" IN_LIST QUORL_TOLERATED_CYCLES)
        message(FATAL_ERROR "module cycle: ${dir} uses ${use}, which uses ${dir} again")
      endif()
    endforeach()
  endforeach()
endfunction()

function(quorl_finish_modules)
  quorl_check_cycles()
  get_property(modules GLOBAL PROPERTY QUORL_MODULES)
  foreach(dir ${modules})
    quorl_module_name(${dir} name)
    get_property(scope GLOBAL PROPERTY QUORL_MODULE_SCOPE_${name})
    quorl_module_closure(closure ${dir})
    foreach(used ${closure})
      quorl_module_name(${used} used_name)
      get_property(libs GLOBAL PROPERTY QUORL_MODULE_LIBS_${used_name})
      target_include_directories(quorl_${name} ${scope} ${QUORL_MODULE_INCLUDE_ROOT}/${used_name})
      if(libs)
        target_link_libraries(quorl_${name} ${scope} ${libs})
      endif()
    endforeach()
  endforeach()
  get_property(programs GLOBAL PROPERTY QUORL_PROGRAMS)
  foreach(program ${programs})
    get_property(uses TARGET ${program} PROPERTY QUORL_USES)
    quorl_module_closure(closure ${uses})
    foreach(used ${closure})
      quorl_module_name(${used} used_name)
      target_link_libraries(${program} PRIVATE quorl_${used_name})
    endforeach()
  endforeach()
endfunction()

# An executable (the game, a tool, a test program, a benchmark) built from its own
# sources and every module it uses.
function(quorl_program target)
  cmake_parse_arguments(P "" "" "SOURCES;USES;LIBS" ${ARGN})
  add_executable(${target} ${P_SOURCES})
  target_compile_options(${target} PRIVATE ${QUORL_WARNINGS})
  if(P_LIBS)
    target_link_libraries(${target} PRIVATE ${P_LIBS})
  endif()
  set_property(TARGET ${target} PROPERTY QUORL_USES ${P_USES})
  set_property(GLOBAL APPEND PROPERTY QUORL_PROGRAMS ${target})
endfunction()
