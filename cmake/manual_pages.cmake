# The manual pages: each page's source with the version and the settings file's section, which
# three pages share, filled in; installed compressed, as Debian wants them.
set(VANTORA_MAN_SOURCE ${PROJECT_SOURCE_DIR}/packaging/man)
set(VANTORA_MAN_DIR ${PROJECT_BINARY_DIR}/packaging/man)
set(VANTORA_MAN_PAGES vantora kestrel vantora-cli vti92)
file(READ ${VANTORA_MAN_SOURCE}/settings-file.man SETTINGS_FILE)
string(STRIP "${SETTINGS_FILE}" SETTINGS_FILE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VANTORA_MAN_SOURCE}/settings-file.man)
set(VERSION ${PROJECT_VERSION})
set(compressed_pages)
foreach(page ${VANTORA_MAN_PAGES})
  configure_file(${VANTORA_MAN_SOURCE}/${page}.1.in ${VANTORA_MAN_DIR}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${VANTORA_MAN_DIR}/${page}.1.gz
                     COMMAND gzip -9 -n -f -k ${VANTORA_MAN_DIR}/${page}.1
                     DEPENDS ${VANTORA_MAN_DIR}/${page}.1
                     COMMENT "Compressing the manual page ${page}.1")
  list(APPEND compressed_pages ${VANTORA_MAN_DIR}/${page}.1.gz)
endforeach()
add_custom_target(vantora_manual_pages ALL DEPENDS ${compressed_pages})

install(FILES ${VANTORA_MAN_DIR}/vantora-cli.1.gz ${VANTORA_MAN_DIR}/vti92.1.gz DESTINATION share/man/man1)
if(VANTORA_BUILD_UI)
  install(FILES ${VANTORA_MAN_DIR}/vantora.1.gz ${VANTORA_MAN_DIR}/kestrel.1.gz DESTINATION share/man/man1)
endif()
