# The advanced find, the column settings and the report bases: the find
# dialog over a module's find fields, the picking of base data for conditions
# (and of the components of a bill of materials),
# the report base with its criteria, periods, drill-down and charts, and the
# chart report base (Qt Charts; Qt Data Visualization for the 3-D bars).
quendo_library(shellreports SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BasePick.h ${CMAKE_CURRENT_LIST_DIR}/BasePick.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BomComponents.h ${CMAKE_CURRENT_LIST_DIR}/BomComponents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilterCondition.h ${CMAKE_CURRENT_LIST_DIR}/FilterCondition.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SetColumns.h ${CMAKE_CURRENT_LIST_DIR}/SetColumns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportCharts.h ${CMAKE_CURRENT_LIST_DIR}/ReportCharts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RootReport.h ${CMAKE_CURRENT_LIST_DIR}/RootReport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RootQryChart.h ${CMAKE_CURRENT_LIST_DIR}/RootQryChart.cpp
  DEPS shellbases shellmenu shellforms shellcalc shellfw shellcore qui qdb qlazylib
       Qt6::Widgets)

# The charts over Qt Charts, a module beside the program loaded when a window
# first makes a chart (ReportCharts.h): the program itself starts without Qt
# Charts and its OpenGL libraries. Made with the shell's library, so that every
# program and test that links the shell finds it built.
add_library(quendo_charts MODULE ${CMAKE_CURRENT_LIST_DIR}/charts/ChartsModule.cpp)
set_target_properties(quendo_charts PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QUENDO_PROGRAM_DIR})
target_include_directories(quendo_charts PRIVATE ${CMAKE_BINARY_DIR}/layers/shell)
target_link_libraries(quendo_charts PRIVATE Qt6::Widgets Qt6::Charts)
add_dependencies(shell quendo_charts)

# The 3-D bars over Qt Data Visualization, a module beside the program loaded
# when a graph is first shown (Bars3D.h): the program itself starts without
# Data Visualization, Qt Quick, QML and OpenGL.
add_library(quendo_bars3d MODULE ${CMAKE_CURRENT_LIST_DIR}/bars3d/Bars3DModule.cpp)
set_target_properties(quendo_bars3d PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QUENDO_PROGRAM_DIR})
target_include_directories(quendo_bars3d PRIVATE ${CMAKE_BINARY_DIR}/layers/shell)
target_link_libraries(quendo_bars3d PRIVATE Qt6::Widgets Qt6::DataVisualization)
