# Run after a test program links (cmake -P): asks the program for its classes
# ("-classes", support/test_main.h) and writes the CTest entries of each into
# OUT, one per class, "<NAME>.<class>", run with VD_TEST_CLASS=<class>.
# In: PROGRAM, NAME, LABELS (","-separated), TIMEOUT, OUT.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} -classes
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -classes ended with ${rc}: ${err}")
endif()
string(REPLACE "," ";" LABELS "${LABELS}")
string(REGEX MATCHALL "[^\n]+" classes "${out}")
if(NOT classes)
  message(FATAL_ERROR "${PROGRAM} -classes listed no class")
endif()
set(text "# Made by list_test_classes.cmake after ${NAME} linked.\n")
foreach(class IN LISTS classes)
  if(NOT class MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${PROGRAM} -classes listed \"${class}\", not a class name")
  endif()
  string(APPEND text "add_test(${NAME}.${class} \"${PROGRAM}\")\n"
                     "set_tests_properties(${NAME}.${class} PROPERTIES ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;VD_TEST_CLASS=${class}\" "
                     "LABELS \"${LABELS}\" TIMEOUT ${TIMEOUT})\n")
endforeach()
# Written only when it changes, so CTest's own files stay as they are.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
