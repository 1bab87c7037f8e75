# Shared helpers of the build.

# One precompiled header for every target that uses Qt: compiled once, reused.
set(QUENDO_PCH ${CMAKE_SOURCE_DIR}/platform/pch/qt_pch.h)

# ---- the folders and their order
#
# The code is layered by folder: platform <- shell <- basedata, documents,
# reports <- frontdesk <- the program. A folder uses only its own and lower
# folders; the folders of one level do not use each other (docs/layers.md).
# Each folder is one static library named after it, linked only to lower
# folders, and compiled with a view of the source tree that holds only its own
# and the lower folders: an include of a higher folder does not compile.
set(QUENDO_FOLDERS platform shell basedata documents reports frontdesk)
set(QUENDO_FOLDER_LEVEL_platform 0)
set(QUENDO_FOLDER_LEVEL_shell 1)
foreach(f basedata documents reports)
  set(QUENDO_FOLDER_LEVEL_${f} 2)
endforeach()
# the front desk's bills are documents and its lists base data
set(QUENDO_FOLDER_LEVEL_frontdesk 3)

# The folder a source folder belongs to ("" outside the layered folders).
function(quendo_folder_of dir out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  if(top IN_LIST QUENDO_FOLDERS)
    set(${out} ${top} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The folders' libraries, made before their folders are added. The view of a
# folder: build/layers/<folder>/ with links to the folders it may use.
function(quendo_folder_libraries)
  # the precompiled header's own target: Qt Widgets and nothing more, so that
  # every target may reuse it
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layers/pch.cpp CONTENT "// the precompiled header\n")
  add_library(quendo_pch OBJECT ${CMAKE_BINARY_DIR}/layers/pch.cpp)
  quendo_use_pch(quendo_pch)
  foreach(folder ${QUENDO_FOLDERS})
    set(view ${CMAKE_BINARY_DIR}/layers/${folder})
    file(REMOVE_RECURSE ${view})
    file(MAKE_DIRECTORY ${view})
    foreach(other ${QUENDO_FOLDERS})
      if(QUENDO_FOLDER_LEVEL_${other} LESS QUENDO_FOLDER_LEVEL_${folder} OR other STREQUAL folder)
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${other} ${view}/${other} SYMBOLIC)
      endif()
    endforeach()
    # a folder without sources yet still makes a library
    set(empty ${CMAKE_BINARY_DIR}/layers/${folder}_library.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "// the ${folder} library\n")
    add_library(${folder} STATIC ${empty})
    target_include_directories(${folder} PUBLIC ${view})
    set_property(TARGET ${folder} PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/forms/${folder})
    quendo_use_pch(${folder})
    # forms register themselves by Name in every folder above the platform
    if(NOT folder STREQUAL "platform")
      set_property(GLOBAL APPEND PROPERTY QUENDO_FORM_LIBRARIES ${folder})
    endif()
  endforeach()
  # the links between folders, once every part has named its own
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quendo_link_folders)
endfunction()

# A part of a folder's library (in <folder>/<part>/CMakeLists.txt): its
# sources join the folder's library, and name becomes another name of it (what
# tests and benchmarks link). DEPS: parts of its own or lower folders, and
# libraries from outside (found in the top CMakeLists.txt: the links are made
# there); a part of a higher folder or of another folder of the same level
# stops the configuration.
function(quendo_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  quendo_folder_of(${CMAKE_CURRENT_SOURCE_DIR} folder)
  if(NOT folder)
    message(FATAL_ERROR "quendo_library(${name}): ${CMAKE_CURRENT_SOURCE_DIR} is not in a layered folder")
  endif()
  target_sources(${folder} PRIVATE ${A_SOURCES})
  add_library(${name} ALIAS ${folder})
  set_property(GLOBAL PROPERTY QUENDO_PART_FOLDER_${name} ${folder})
  set_property(GLOBAL APPEND PROPERTY QUENDO_FOLDER_DEPS_${folder} ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY QUENDO_FOLDER_USERS_${folder} "${name}")
endfunction()

# Kept for the parts whose forms register by Name: every folder's library
# above the platform goes whole into the program.
function(quendo_form_library name)
  quendo_library(${name} ${ARGN})
endfunction()

function(quendo_link_folders)
  foreach(folder ${QUENDO_FOLDERS})
    get_property(deps GLOBAL PROPERTY QUENDO_FOLDER_DEPS_${folder})
    list(REMOVE_DUPLICATES deps)
    foreach(dep IN LISTS deps)
      get_property(depFolder GLOBAL PROPERTY QUENDO_PART_FOLDER_${dep})
      if(dep IN_LIST QUENDO_FOLDERS)
        set(depFolder ${dep})
      endif()
      if(depFolder)
        if(depFolder STREQUAL folder)
          continue()
        endif()
        if(NOT QUENDO_FOLDER_LEVEL_${depFolder} LESS QUENDO_FOLDER_LEVEL_${folder})
          message(FATAL_ERROR "${folder} may not use ${depFolder} (${dep}): a folder uses only lower folders "
                              "(platform <- shell <- basedata, documents, reports <- frontdesk); see docs/layers.md")
        endif()
        target_link_libraries(${folder} PUBLIC ${depFolder})
      else()
        target_link_libraries(${folder} PUBLIC ${dep})
      endif()
    endforeach()
  endforeach()
endfunction()

# Puts every object of the libraries into a program (forms that register
# themselves by Name and hooks that install themselves are found that way);
# the libraries themselves are linked as usual.
function(quendo_link_whole target)
  foreach(lib ${ARGN})
    get_target_property(real ${lib} ALIASED_TARGET)
    if(real)
      set(lib ${real})
    endif()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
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
  quendo_link_whole(${target} ${libs})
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
