# Makes the sample production's music with sox and encodes it with oggenc:
#   cmake -DSOX=sox -DOGGENC=oggenc -DWORK_DIR=dir -DOUTPUT=music.ogg -P music.cmake
#
# 132 seconds at 120 beats per minute: forty-four chords of three seconds (A minor, F, C, G, twice,
# then C, G, F and A minor; all of it twice; then a coda of F, G, A minor, F, C, G, C, G, C, G, A
# minor, G, F, C, G, A minor, C, G, F and A minor), each a soft pad of three sine voices over a plucked
# bass note on every beat and a plucked arpeggio an octave up on every beat. The layers are mixed,
# faded in over 1.5 s and out over the last 3 s, and written as 16-bit stereo. sox runs in
# repeatable mode (fixed seeds for the pluck noise and the dither) and oggenc with a fixed stream serial, so every build makes the same
# bytes with the same tools.

foreach(variable SOX OGGENC WORK_DIR OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "music.cmake needs -D${variable}=...")
  endif()
endforeach()

# Per chord (Hz, equal temperament, A4 = 440): the bass note, the three pad voices, then the six
# arpeggio notes (the pad voices an octave up: low, middle, high, two octaves above low, high,
# middle).
set(chord_am 110.00 220.00 261.63 329.63 440.00 523.25 659.26 880.00 659.26 523.25)
set(chord_f 87.31 174.61 220.00 261.63 349.23 440.00 523.25 698.46 523.25 440.00)
set(chord_c 130.81 196.00 261.63 329.63 392.00 523.25 659.26 784.00 659.26 523.25)
set(chord_g 98.00 196.00 246.94 293.66 392.00 493.88 587.33 784.00 587.33 493.88)
set(progression am f c g am f c g c g f am am f c g am f c g c g f am
    f g am f c g c g c g am g f c g am c g f am)

set(chord_seconds 3)
set(beat_seconds 0.5)
set(beats_per_chord 6)

function(run_sox)
  execute_process(COMMAND ${SOX} -R ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "sox ${ARGN} failed: ${errors}")
  endif()
endfunction()

# A plucked note of one beat with a short attack and a decay to the next beat.
function(pluck_chain out_var frequency)
  set(${out_var} synth ${beat_seconds} pluck ${frequency} fade q 0.005 ${beat_seconds} 0.35
      PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR})
set(pads "")
set(basses "")
set(arpeggios "")
set(index 0)
foreach(name IN LISTS progression)
  list(GET chord_${name} 0 bass)
  list(GET chord_${name} 1 low)
  list(GET chord_${name} 2 middle)
  list(GET chord_${name} 3 high)

  set(pad ${WORK_DIR}/pad_${index}.wav)
  run_sox(-n -r 44100 -c 1 ${pad}
          synth ${chord_seconds} sine ${low} synth ${chord_seconds} sine mix ${middle}
          synth ${chord_seconds} sine mix ${high} fade q 0.4 ${chord_seconds} 0.6)
  list(APPEND pads ${pad})

  pluck_chain(bass_chain ${bass})
  set(bass_file ${WORK_DIR}/bass_${index}.wav)
  math(EXPR repeats "${beats_per_chord} - 1")
  run_sox(-n -r 44100 -c 1 ${bass_file} ${bass_chain} repeat ${repeats})
  list(APPEND basses ${bass_file})

  set(arpeggio_chains "")
  foreach(position RANGE 4 9)
    list(GET chord_${name} ${position} frequency)
    pluck_chain(chain ${frequency})
    if(arpeggio_chains)
      list(APPEND arpeggio_chains : ${chain})
    else()
      set(arpeggio_chains ${chain})
    endif()
  endforeach()
  set(arpeggio ${WORK_DIR}/arpeggio_${index}.wav)
  run_sox(-n -r 44100 -c 1 ${arpeggio} ${arpeggio_chains})
  list(APPEND arpeggios ${arpeggio})

  math(EXPR index "${index} + 1")
endforeach()

run_sox(${pads} ${WORK_DIR}/pads.wav)
run_sox(${basses} ${WORK_DIR}/basses.wav)
run_sox(${arpeggios} ${WORK_DIR}/arpeggios.wav)
run_sox(-m -v 0.5 ${WORK_DIR}/pads.wav -v 0.7 ${WORK_DIR}/basses.wav
        -v 0.35 ${WORK_DIR}/arpeggios.wav
        -c 2 -b 16 ${WORK_DIR}/music.wav fade t 1.5 132 3 gain -n -1)

execute_process(COMMAND ${OGGENC} -Q -s 4242 -o ${OUTPUT} ${WORK_DIR}/music.wav
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "oggenc failed: ${errors}")
endif()
