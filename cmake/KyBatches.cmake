# Batched compiles that a clone in another folder finds again in the compiler cache. CMake's own
# unity build writes batch files that include each source by its absolute path, so their contents,
# and with them every batch's cache key, change with the folder a tree lies in. Here the targets
# still ask for batches the CMake way (the UNITY_BUILD and UNITY_BUILD_BATCH_SIZE properties, and
# SKIP_UNITY_BUILD_INCLUSION on a source), but ky_batch_all_targets, called once every target is
# made, writes the batch files itself, each source included by its path below the source root
# (which is on every target's include path), and compiles those instead.

# ky_batch_target(target): the target's C++ sources below the source root in batch files of up to
# UNITY_BUILD_BATCH_SIZE sources (all of them for 0), in the order the target lists them; other
# sources compile on their own.
function(ky_batch_target target)
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batched)
  set(batch_files)
  set(content "")
  set(count 0)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
    get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT path MATCHES "\\.(cpp|cxx|cc)$" OR relative MATCHES "^\\.\\./" OR skip)
      continue()
    endif()
    list(APPEND batched ${path})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      list(LENGTH batch_files index)
      set(file ${binary_dir}/ky_batches/${target}_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
      list(APPEND batch_files ${file})
      set(content "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    list(LENGTH batch_files index)
    set(file ${binary_dir}/ky_batches/${target}_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    list(APPEND batch_files ${file})
  endif()
  if(batched)
    set_source_files_properties(${batched} TARGET_DIRECTORY ${target}
                                PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batch_files})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
endfunction()

# The targets made in the directory (a source or binary folder) and in the folders below it.
function(ky_targets_below directory variable)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    ky_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${variable} ${targets} PARENT_SCOPE)
endfunction()

# ky_batch_all_targets(): batches every target built with UNITY_BUILD: those below the source
# root, and those registered in the global property KY_BATCH_TARGETS (made in folders added more
# than once, such as the node families' test programs, which a walk of the folders finds once).
function(ky_batch_all_targets)
  ky_targets_below(${PROJECT_SOURCE_DIR} targets)
  get_property(registered GLOBAL PROPERTY KY_BATCH_TARGETS)
  list(APPEND targets ${registered})
  list(REMOVE_DUPLICATES targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
      ky_batch_target(${target})
    endif()
  endforeach()
endfunction()
