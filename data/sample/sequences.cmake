# Makes the images and the video of the sample production's scene of moving pictures:
#   cmake -DCONVERT=convert -DFFMPEG=ffmpeg -DOUTPUT_DIR=dir -P sequences.cmake
#
# glow01.png to glow04.png: solid 160x90 images in red, green, blue and amber, written by
# ImageMagick without the time chunks that would change the bytes from build to build.
# clip.ogv: eight frames of 160x90 at 4 frames per second, a steel blue whose hue turns by 45
# degrees per frame, encoded by ffmpeg with libtheora bit-exact with a fixed stream serial.

foreach(variable CONVERT FFMPEG OUTPUT_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "sequences.cmake needs -D${variable}=...")
  endif()
endforeach()

file(MAKE_DIRECTORY ${OUTPUT_DIR})

set(colours "#c83c3c" "#3cc83c" "#3c3cc8" "#c8a03c")
set(frame 0)
foreach(colour IN LISTS colours)
  math(EXPR frame "${frame} + 1")
  execute_process(
    COMMAND ${CONVERT} -size 160x90 xc:${colour} -define png:exclude-chunks=date,time
            PNG24:${OUTPUT_DIR}/glow0${frame}.png
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "convert failed (${result}) on image ${frame}")
  endif()
endforeach()

execute_process(
  COMMAND ${FFMPEG} -nostdin -hide_banner -loglevel error -y -f lavfi
          -i color=c=0x3c78b4:size=160x90:rate=4:duration=2,hue=h=45*n -frames:v 8
          -pix_fmt yuv420p -c:v libtheora -q:v 7 -fflags +bitexact -flags:v +bitexact
          -serial_offset 0 ${OUTPUT_DIR}/clip.ogv
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ffmpeg failed (${result}) on the clip")
endif()
