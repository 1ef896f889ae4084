# The Win32 core (plain C++ over the Win32 API, no Qt): built into the
# program on Windows and, on its own, into the tests that run under Wine.
set(VD_WIN32_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/crash_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/held_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance_mutex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell.cpp)
set(VD_WIN32_CORE_DEFINITIONS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
set(VD_WIN32_CORE_LIBS advapi32 shell32 ole32 uuid user32)
