# ky_tremor_library(name source_dir): the Tremor decoder (libvorbisidec) as a static library over
# its unpacked upstream sources. Tremor has only an autotools build; its library is these C files,
# which need no configuration but libogg's headers.
function(ky_tremor_library name source_dir)
  set(files block codebook floor0 floor1 info mapping0 mdct registry res012 sharedbook synthesis
      vorbisfile window)
  list(TRANSFORM files PREPEND ${source_dir}/)
  list(TRANSFORM files APPEND .c)
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PRIVATE ${source_dir})
endfunction()
