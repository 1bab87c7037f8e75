# The advanced find, the column settings and the report bases: the find
# dialog over a module's find fields, the picking of base data for conditions,
# the report base with its criteria, periods, drill-down and charts, and the
# chart report base (Qt Charts; Qt Data Visualization for the 3-D bars).
quendo_library(shellreports SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BasePick.h ${CMAKE_CURRENT_LIST_DIR}/BasePick.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilterCondition.h ${CMAKE_CURRENT_LIST_DIR}/FilterCondition.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SetColumns.h ${CMAKE_CURRENT_LIST_DIR}/SetColumns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportCharts.h ${CMAKE_CURRENT_LIST_DIR}/ReportCharts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RootReport.h ${CMAKE_CURRENT_LIST_DIR}/RootReport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RootQryChart.h ${CMAKE_CURRENT_LIST_DIR}/RootQryChart.cpp
  DEPS shellbases shellmenu shellforms shellcalc shellfw shellcore qui qdb
       Qt6::Widgets Qt6::Charts Qt6::DataVisualization)
