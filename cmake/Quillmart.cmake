# Helpers shared by every CMakeLists of the project.

set(QM_ROOT ${CMAKE_SOURCE_DIR})
set(QM_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "QTWEBENGINE_DISABLE_SANDBOX=1"
  "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"
  "QT_LOGGING_RULES=qt.qpa.*=false"
  "QM_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "QM_BINARY_DIR=${CMAKE_BINARY_DIR}")

add_custom_target(core_tests)

# What the program folder is made of. scripts/run builds this target alone, not the tests and benchmarks,
# and then installs: so a target is installed through qm_install only, which makes it part of `programs`
# (tests/arch checks that the install step needs nothing else from the build).
add_custom_target(programs)
function(qm_install)
  foreach(t ${ARGN})
    install(TARGETS ${t} RUNTIME DESTINATION . LIBRARY DESTINATION .)
    add_dependencies(programs ${t})
  endforeach()
endfunction()

# qm_test(NAME n SOURCES ... [LIBS ...] [CORE] [LOCK res] [LABELS ...] [TIMEOUT s] [ENV ...])
#   CORE  - a logic test: also built and run by the sanitizer pass (target core_tests).
#   LOCK  - CTest RESOURCE_LOCK, for tests that bind fixed ports.
function(qm_test)
  cmake_parse_arguments(T "CORE" "NAME;LOCK;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(QUILLMART_CORE_ONLY AND NOT T_CORE)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test quillmart_warnings)
  target_include_directories(${T_NAME} PRIVATE ${QM_ROOT}/src ${QM_ROOT}/tests)
  target_compile_definitions(${T_NAME} PRIVATE QM_FIXTURES="${QM_ROOT}/tests/fixtures")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(labels ${T_LABELS})
  if(T_CORE)
    list(APPEND labels core)
    add_dependencies(core_tests ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "${QM_TEST_ENV};${T_ENV}"
    TIMEOUT ${T_TIMEOUT}
    LABELS "${labels}")
  if(T_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK ${T_LOCK})
  endif()
endfunction()

# Adds every immediate sub-folder of DIR that has a CMakeLists.txt.
function(qm_add_subdirs dir)
  file(GLOB children LIST_DIRECTORIES true "${dir}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
