# The install layout. The programs look for their data at <bin>/../share/vantora, so bin/ and
# share/vantora stay side by side below the prefix; what the desktop reads goes where it looks.

install(TARGETS vantora-cli vti92 RUNTIME DESTINATION bin)

# The shipped data; the icons go to the desktop's theme folder and are reached from here
# through a link, since Vantora copies its icon from here into a user's folders.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/vantora PATTERN icons EXCLUDE)
install(DIRECTORY ${PROJECT_BINARY_DIR}/share/vantora/site/Vantora/info/ DESTINATION share/vantora/site/Vantora/info
        FILES_MATCHING REGEX "/info/[^/]+/index\\.html$")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/icons/ DESTINATION share/icons)
install(CODE [[
  file(CREATE_LINK ../icons "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/vantora/icons" SYMBOLIC)
]])

# The udev rule that opens the USB cable to the person at the seat (udev reads
# <prefix>/lib/udev/rules.d for the /usr prefix of the package; see the README otherwise).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/60-vantora-usb-cable.rules DESTINATION lib/udev/rules.d)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/vantora)

include(cmake/manual_pages.cmake)
include(cmake/shell_completion.cmake)

if(VANTORA_BUILD_UI)
  install(TARGETS vantora kestrel RUNTIME DESTINATION bin)

  # The desktop entries and the MIME package name the installed programs, so they are
  # written when the prefix is known: at install time.
  add_executable(vantora-desktop-files ${PROJECT_SOURCE_DIR}/packaging/desktop_files.cpp)
  target_link_libraries(vantora-desktop-files PRIVATE vantora_core vantora_warnings)
  set(VANTORA_DESKTOP_FILES_DIR ${PROJECT_BINARY_DIR}/packaging/desktop)
  install(CODE "
    set(out \"${VANTORA_DESKTOP_FILES_DIR}\")
    file(REMOVE_RECURSE \"\${out}\")
    execute_process(COMMAND \"$<TARGET_FILE:vantora-desktop-files>\" \"\${CMAKE_INSTALL_PREFIX}/bin\" \"\${out}\"
                            \"${PROJECT_SOURCE_DIR}/packaging/metainfo/org.vantora.vantora.metainfo.xml.in\"
                            \"${PROJECT_SOURCE_DIR}/packaging/metainfo/org.vantora.kestrel.metainfo.xml.in\"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"vantora-desktop-files failed: \${status}\")
    endif()
    file(INSTALL \"\${out}/applications/\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\"
         FILES_MATCHING PATTERN \"*.desktop\")
    file(INSTALL \"\${out}/mime/packages/vantora.xml\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/mime/packages\")
    file(INSTALL \"\${out}/metainfo/\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/metainfo\"
         FILES_MATCHING PATTERN \"*.metainfo.xml\")
  ")
endif()
