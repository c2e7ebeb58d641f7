# The version of a build and the commit it comes from. Included, it defines
# qm_describe(); run as a script at every build, it writes the sources that
# carry them, only when they change:
#   cmake -DGIT=... -DSRC=... -DVERSION=... -DOUT_CPP=... -DOUT_CMAKE=... -P version.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.20)
endif()

# `git describe` of SRC when SRC is the top of a git checkout (a source tree
# unpacked inside some other repository does not take that one's commit), else "".
function(qm_describe out git src)
  set(_describe "")
  if(git)
    execute_process(COMMAND ${git} -C ${src} rev-parse --show-toplevel OUTPUT_VARIABLE _top
                    RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_rc EQUAL 0)
      file(REAL_PATH "${_top}" _top)
      file(REAL_PATH "${src}" _src)
    endif()
    if(_rc EQUAL 0 AND _top STREQUAL _src)
      execute_process(COMMAND ${git} -C ${src} describe --tags --always --dirty OUTPUT_VARIABLE _describe
                      RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT _rc EQUAL 0)
        set(_describe "")
      endif()
      # A tag may hold letters a C++ string or a package name would not.
      string(REGEX REPLACE "[^A-Za-z0-9._+~/-]" "_" _describe "${_describe}")
    endif()
  endif()
  set(${out} "${_describe}" PARENT_SCOPE)
endfunction()

# The package's version: the version alone for a release tag or a tree outside
# git, else the version and the commit (Debian's letters only: a snapshot after
# the release sorts above it).
function(qm_package_version out version describe)
  if(describe STREQUAL "" OR describe STREQUAL "${version}" OR describe STREQUAL "v${version}")
    set(${out} "${version}" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "[^A-Za-z0-9.+~]" "." _d "${describe}")
    set(${out} "${version}+git.${_d}" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND OUT_CPP)
  qm_describe(QM_DESCRIBE "${GIT}" "${SRC}")
  if(QM_DESCRIBE STREQUAL "")
    set(_line "quilmark ${VERSION}")
  else()
    set(_line "quilmark ${VERSION} (${QM_DESCRIBE})")
  endif()
  qm_package_version(_package "${VERSION}" "${QM_DESCRIBE}")
  # file(CONFIGURE) leaves a file that would not change untouched: nothing relinks.
  file(CONFIGURE OUTPUT ${OUT_CPP} CONTENT "// Generated at build time; not to be edited.
#include \"app/version.h\"

const char* QuilmarkVersionLine() { return \"@_line@\"; }
" @ONLY)
  file(CONFIGURE OUTPUT ${OUT_CMAKE} CONTENT "# Generated at build time: what the built command says it is.
set(QM_VERSION_LINE \"@_line@\")
set(QM_PACKAGE_VERSION \"@_package@\")
" @ONLY)
endif()
