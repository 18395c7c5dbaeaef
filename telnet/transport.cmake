# corvane_telnet_transport: the asynchronous socket (WSocket) and the telnet connection (TnCnx).
# Qt Core only: its event loop delivers the socket's readiness on the thread that owns it.
add_library(corvane_telnet_transport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/WSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WSocket.h
  ${CMAKE_CURRENT_LIST_DIR}/TnCnx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TnCnx.h)
target_include_directories(corvane_telnet_transport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(corvane_telnet_transport PUBLIC corvane_platform_core Qt6::Core)
corvane_set_warnings(corvane_telnet_transport)
