# Helpers shared by the subsystem folders.
#
# ferrolyn_subsystem(<name> [DEPS <libs...>] [UI_DEPS <libs...>])
#   Builds ferrolyn_<name> from src/<name>/*.cpp (display-free) and, when the
#   folder has a ui/ subfolder with sources and the UI is on, ferrolyn_<name>_ui
#   from src/<name>/ui/*.cpp.
function(ferrolyn_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND core_sources ${ARG_EXTRA_SOURCES})
  if(core_sources)
    add_library(ferrolyn_${name} STATIC ${core_sources})
  else()
    add_library(ferrolyn_${name} INTERFACE)
  endif()
  if(core_sources)
    target_include_directories(ferrolyn_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(ferrolyn_${name} PUBLIC ${ARG_DEPS})
  else()
    target_include_directories(ferrolyn_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(ferrolyn_${name} INTERFACE ${ARG_DEPS})
  endif()
  if(FERROLYN_BUILD_UI)
    file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
    if(ui_sources)
      add_library(ferrolyn_${name}_ui STATIC ${ui_sources})
      target_include_directories(ferrolyn_${name}_ui PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
      target_link_libraries(ferrolyn_${name}_ui PUBLIC ferrolyn_${name} ${ARG_UI_DEPS} ${wxWidgets_LIBRARIES})
    endif()
  endif()
endfunction()

# ferrolyn_test(<name> LABEL <unit|ui|e2e> [SERIAL] [LOCK <resource>] SOURCES <files...> LIBS <libs...>)
#   One GoogleTest executable; each test case becomes its own CTest test.
#   SERIAL: its tests run with no other test beside them.
#   LOCK: its tests never run beside another test that holds the same
#   resource (clipboard: the virtual display has one clipboard for all).
function(ferrolyn_test name)
  cmake_parse_arguments(ARG "SERIAL" "LABEL;TIMEOUT;LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    FERROLYN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    FERROLYN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # A GLib or GTK critical in a window test is a defect: it ends the test.
  set(env "")
  if(ARG_LABEL STREQUAL "ui")
    set(env ENVIRONMENT "G_DEBUG=fatal-criticals")
  endif()
  if(ARG_SERIAL)
    list(APPEND env RUN_SERIAL TRUE)
  endif()
  if(ARG_LOCK)
    list(APPEND env RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${env}
    TEST_PREFIX "${name}.")
endfunction()
