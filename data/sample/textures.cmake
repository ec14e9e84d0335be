# Makes the pictures of the sample production's texture scene with ImageMagick:
#   cmake -DCONVERT=convert -DOUTPUT_DIR=dir -P textures.cmake
#
# picture.png: 64 x 36 pixels (16:9) in four coloured quarters, red and green above, blue and
# yellow below; cube_px.png ... cube_nz.png: six 16 x 16 faces of one colour each (+X red, -X
# green, +Y blue, -Y yellow, +Z magenta, -Z cyan). All are 8-bit RGB without time stamps, so
# every build makes the same bytes.

foreach(variable CONVERT OUTPUT_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "textures.cmake needs -D${variable}=...")
  endif()
endforeach()

file(MAKE_DIRECTORY ${OUTPUT_DIR})
set(png_options -strip -define png:exclude-chunks=date,time)

function(run_convert)
  execute_process(COMMAND ${CONVERT} ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "convert ${ARGN} failed: ${error}")
  endif()
endfunction()

run_convert(
  -size 32x18 "xc:#c83c28" -size 32x18 "xc:#28a050" +append
  "(" -size 32x18 "xc:#2850c8" -size 32x18 "xc:#e6be32" +append ")" -append
  ${png_options} PNG24:${OUTPUT_DIR}/picture.png)

set(faces px nx py ny pz nz)
set(colours "#d02020" "#20b040" "#2040d0" "#e0c020" "#c020c0" "#20c0c0")
foreach(index RANGE 5)
  list(GET faces ${index} face)
  list(GET colours ${index} colour)
  run_convert(-size 16x16 "xc:${colour}" ${png_options} PNG24:${OUTPUT_DIR}/cube_${face}.png)
endforeach()
