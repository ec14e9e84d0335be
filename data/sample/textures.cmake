# Makes the pictures of the sample production's texture scene with ImageMagick:
#   cmake -DCONVERT=convert -DOUTPUT_DIR=dir -P textures.cmake
#
# picture.png: 64 x 36 pixels (16:9) in four coloured quarters, red and green above, blue and
# yellow below; cube_px.png ... cube_nz.png: six 16 x 16 faces of one colour each (+X red, -X
# green, +Y blue, -Y yellow, +Z magenta, -Z cyan); sky_px.png ... sky_nz.png: the night scene's six
# 64 x 64 sky faces, the four sides a gradient from deep blue at the horizon to near black with a
# few stars, the top near black with stars, the bottom dark violet; spark.png: a 32 x 32 sprite
# fading from white at its centre to black at its rim. All are 8-bit RGB without time stamps, so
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

# The night sky: sides differ in their stars so that a turning camera shows the motion.
set(horizon "#1c2a70")
set(zenith "#03040c")
set(star_sets "point 8,6 point 40,12 point 22,30 point 55,4"
              "point 14,10 point 50,20 point 30,5 point 5,28"
              "point 20,14 point 45,8 point 10,40 point 58,30 point 33,50"
              "point 3,3"
              "point 26,9 point 60,16 point 12,22 point 44,31"
              "point 6,18 point 36,3 point 52,26 point 18,34")
set(sky_faces px nx py ny pz nz)
foreach(index RANGE 5)
  list(GET sky_faces ${index} face)
  list(GET star_sets ${index} stars)
  if(face STREQUAL "py")
    set(fill "xc:${zenith}")
  elseif(face STREQUAL "ny")
    set(fill "xc:#1a0c2a")
  else()
    set(fill "gradient:${zenith}-${horizon}")
  endif()
  run_convert(-size 64x64 "${fill}" -fill white -draw "${stars}" ${png_options}
              PNG24:${OUTPUT_DIR}/sky_${face}.png)
endforeach()
run_convert(-size 32x32 radial-gradient:white-black ${png_options} PNG24:${OUTPUT_DIR}/spark.png)
