# corvane_ftp_listing: turns the raw bytes of a directory listing into lines and entries.
add_library(corvane_ftp_listing STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IdFTPList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdFTPListParseBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdFTPListParseNList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdFTPListParseMList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdFTPListParseUnix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdFTPListText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdFTPListUnixRules.cpp)
target_include_directories(corvane_ftp_listing PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(corvane_ftp_listing PUBLIC corvane_platform_core Qt6::Core)
corvane_set_warnings(corvane_ftp_listing)
