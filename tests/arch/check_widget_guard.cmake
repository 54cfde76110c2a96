execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target core_widget_guard
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a file linking only quillmart_core compiled #include <QWidget>")
endif()
if(NOT "${out}${err}" MATCHES "QWidget")
  message(FATAL_ERROR "the guard build failed for another reason:\n${out}${err}")
endif()
message(STATUS "quillmart_core cannot include <QWidget>, as intended")
