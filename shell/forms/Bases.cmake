# The bases of the base-data windows: the list, the picker and the type-tree
# dialogs with their node editor, the type-tree loaders they share and the
# services they ask of the program. Layouts are the .ui files of forms/shell.
quendo_library(shellbases SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FormServices.h ${CMAKE_CURRENT_LIST_DIR}/FormServices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Lookups.h ${CMAKE_CURRENT_LIST_DIR}/Lookups.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TypeTree.h ${CMAKE_CURRENT_LIST_DIR}/TypeTree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RootBaseInfo.h ${CMAKE_CURRENT_LIST_DIR}/RootBaseInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RootSelect.h ${CMAKE_CURRENT_LIST_DIR}/RootSelect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RootTypeBase.h ${CMAKE_CURRENT_LIST_DIR}/RootTypeBase.cpp
  DEPS shellforms shellfw shellcore qui qdb Qt6::Widgets)
