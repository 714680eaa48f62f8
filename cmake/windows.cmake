# The Windows build's own parts (included from the top-level CMakeLists.txt
# when building for Windows): one static quartermaster.exe, no DLLs to ship,
# and the zip a Windows user downloads (make windows-zip).

set(QM_ZIP_NAME quartermaster-${PROJECT_VERSION}-windows-x86_64)
set(QM_ZIP_DIR ${CMAKE_BINARY_DIR}/${QM_ZIP_NAME})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${QM_ZIP_NAME}.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QM_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_ZIP_DIR}
  COMMAND ${CMAKE_STRIP} -o ${QM_ZIP_DIR}/quartermaster.exe
          $<TARGET_FILE:quartermaster>
  # The text files with Windows' line ends (cmake/crlf.cmake).
  COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/docs/korvane.txt
          -DTO=${QM_ZIP_DIR}/korvane.txt -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/LICENSE
          -DTO=${QM_ZIP_DIR}/LICENSE.txt -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND}
          -DFROM=${CMAKE_SOURCE_DIR}/docs/windows/README-windows.txt
          -DTO=${QM_ZIP_DIR}/README-windows.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QM_ZIP_NAME}.zip --format=zip
          ${QM_ZIP_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS quartermaster ${CMAKE_SOURCE_DIR}/docs/korvane.txt
          ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/docs/windows/README-windows.txt
          ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${CMAKE_BINARY_DIR}/${QM_ZIP_NAME}.zip)

# Windows 10's calls (the rename over an open file, the console's virtual
# terminal processing); the wide (UTF-16) forms of every call.
# And the C library's reentrant POSIX time calls (gmtime_r).
target_compile_definitions(qmtext PUBLIC _WIN32_WINNT=0x0A00 WINVER=0x0A00
                           UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                           _POSIX_THREAD_SAFE_FUNCTIONS)

# The C library here has no wcwidth, which the screen writer asks.
set_source_files_properties(src/console/writer.cpp PROPERTIES COMPILE_OPTIONS
  "-include;${CMAKE_SOURCE_DIR}/src/console/wcwidth_windows.h")

# The exe's version information, icon and application manifest
# (src/driver/resources_windows.rc.in), compiled by mingw's windres.
enable_language(RC)
set(QM_ICON ${CMAKE_SOURCE_DIR}/src/driver/quartermaster.ico)
set(QM_MANIFEST ${CMAKE_BINARY_DIR}/quartermaster.manifest)
configure_file(${CMAKE_SOURCE_DIR}/src/driver/manifest_windows.xml.in
               ${QM_MANIFEST} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/driver/resources_windows.rc.in
               ${CMAKE_BINARY_DIR}/quartermaster.rc @ONLY)
target_sources(quartermaster PRIVATE ${CMAKE_BINARY_DIR}/quartermaster.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/quartermaster.rc PROPERTIES
  OBJECT_DEPENDS "${QM_ICON};${QM_MANIFEST}")
