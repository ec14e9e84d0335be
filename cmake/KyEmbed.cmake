# ky_embed_archive(target SYMBOL ns::name ROOT dir FILES file...): packs the files (paths relative
# to ROOT, which also names the entries) into a KYAR archive at build time with kyar-pack and adds a
# generated source to target that defines the archive as constant bytes:
#   extern const unsigned char ns::name[];  extern const std::size_t ns::nameSize;
# Declare both in a header of the code that reads the archive. Call it from the directory that
# defines target.
set(KY_EMBED_BYTES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KyEmbedBytes.cmake)

function(ky_embed_archive target)
  cmake_parse_arguments(ARG "" "SYMBOL;ROOT" "FILES" ${ARGN})
  if(NOT ARG_SYMBOL OR NOT ARG_ROOT OR NOT ARG_FILES)
    message(FATAL_ERROR "ky_embed_archive(${target}) needs SYMBOL, ROOT and FILES")
  endif()
  string(REPLACE "::" "_" stem "${ARG_SYMBOL}")
  set(archive ${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.ky)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp)
  set(inputs "")
  foreach(file IN LISTS ARG_FILES)
    list(APPEND inputs ${ARG_ROOT}/${file})
  endforeach()
  add_custom_command(
    OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/embedded
    COMMAND kyar-pack -o ${archive} --root ${ARG_ROOT} ${inputs}
    DEPENDS kyar-pack ${inputs}
    COMMENT "Packing ${ARG_SYMBOL}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${archive} -DOUTPUT=${source} -DSYMBOL=${ARG_SYMBOL}
            -P ${KY_EMBED_BYTES_SCRIPT}
    DEPENDS ${archive} ${KY_EMBED_BYTES_SCRIPT}
    COMMENT "Embedding ${ARG_SYMBOL}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
