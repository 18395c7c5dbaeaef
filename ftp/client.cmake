# corvane_ftp: the socket transport with its line buffer, replies, the control connection with
# login and single commands, and the data connections with transfers.
add_library(corvane_ftp STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IdGlobal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdException.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdComponent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdSocketHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdIOHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdReplyFTP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdTCPConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdFTP.cpp)
target_include_directories(corvane_ftp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(corvane_ftp PUBLIC corvane_ftp_listing corvane_platform_core Qt6::Core)
corvane_set_warnings(corvane_ftp)
