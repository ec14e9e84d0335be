# ky_debian_sources(REQUEST...): unpacks the upstream sources of Debian source packages into
# KY_DEBIAN_SOURCES_DIR/<package> at configure time, through the fetch the Windows stage uses
# (scripts/fetch-debian-sources.sh, which explains REQUEST). Its downloads are kept in
# KY_DEBIAN_SOURCE_CACHE, by default the Windows stage's cache, so each source package is
# downloaded once for both; a package already unpacked is not fetched again.
if(DEFINED ENV{KY_WINDOWS_CACHE})
  set(ky_default_source_cache $ENV{KY_WINDOWS_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(ky_default_source_cache $ENV{XDG_CACHE_HOME}/kyplayer-windows)
else()
  set(ky_default_source_cache $ENV{HOME}/.cache/kyplayer-windows)
endif()
set(KY_DEBIAN_SOURCE_CACHE ${ky_default_source_cache} CACHE PATH
    "Where Debian source packages are downloaded (shared with scripts/build-windows.sh)")
set(KY_DEBIAN_SOURCES_DIR ${PROJECT_BINARY_DIR}/debian-sources CACHE PATH
    "Where the upstream sources of Debian source packages are unpacked")

function(ky_debian_sources)
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-sources.sh ${KY_DEBIAN_SOURCE_CACHE}
            ${KY_DEBIAN_SOURCES_DIR} ${ARGN}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The Debian source packages ${ARGN} could not be fetched "
                        "(scripts/fetch-debian-sources.sh: ${status})")
  endif()
endfunction()
