# Shared helpers of the build.

# One precompiled header for every target that uses Qt: compiled once, reused.
set(QUENDO_PCH ${CMAKE_SOURCE_DIR}/platform/pch/qt_pch.h)

function(quendo_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  quendo_use_pch(${name})
endfunction()

# The first target that calls this compiles the header; the others reuse it.
# Every target links Qt Widgets so that all share one set of compile flags and
# therefore one precompiled header.
function(quendo_use_pch target)
  target_link_libraries(${target} PRIVATE Qt6::Widgets)
  get_property(owner GLOBAL PROPERTY QUENDO_PCH_OWNER)
  if(NOT owner)
    target_precompile_headers(${target} PRIVATE ${QUENDO_PCH})
    set_property(GLOBAL PROPERTY QUENDO_PCH_OWNER ${target})
  else()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

# A test program: GoogleTest, run by CTest, widgets offscreen.
function(quendo_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE testsupport ${A_DEPS} GTest::gtest)
  add_dependencies(${name} account_template)
  quendo_use_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUENDO_PROGRAM_DIR=${QUENDO_PROGRAM_DIR};QUENDO_TEMPLATE_DB=${QUENDO_TEMPLATE_DB}"
    TIMEOUT 900)
endfunction()

# A library whose forms register themselves by Name (QUENDO_REGISTER_FORM in
# their .cpp). Nothing calls into such a unit, so a program that opens forms by
# Name takes the library whole (quendo_link_forms).
function(quendo_form_library name)
  quendo_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUENDO_FORM_LIBRARIES ${name})
endfunction()

# Links every form library whole into a program, so that the menu, the
# navigation window and the drill-downs find every registered form: the
# library's object files go into the program itself (its archive then adds
# nothing twice, however often the libraries that use it name it). The list is
# complete only when every area has been added: the linking waits for the end
# of the configuration.
function(quendo_link_forms target)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL quendo_link_forms_now [[${target}]])")
endfunction()
function(quendo_link_forms_now target)
  get_property(libs GLOBAL PROPERTY QUENDO_FORM_LIBRARIES)
  foreach(lib IN LISTS libs)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
endfunction()

# Adds every CMakeLists.txt folder directly below the calling folder.
function(quendo_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(c ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${c} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${c}/CMakeLists.txt)
      add_subdirectory(${c})
    endif()
  endforeach()
endfunction()
