# Training run of profile-guided optimisation: each instrumented engine in
# PROGRAMS (a list) searches the bench positions once, under EMULATOR when
# that names one; its profile is written when it exits. Run by the build with
# cmake -P.
foreach(program ${PROGRAMS})
  execute_process(COMMAND ${EMULATOR} ${program} bench OUTPUT_VARIABLE output)
  if(NOT output MATCHES "Nodes : [0-9]+")
    message(FATAL_ERROR "training run of ${program} gave no bench result:\n${output}")
  endif()
  message(STATUS "${program}: ${CMAKE_MATCH_0}")
endforeach()
