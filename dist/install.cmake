# What `cmake --install` puts in the prefix: the game, its content, and what a desktop needs to
# list and launch it (desktop entry, icons, AppStream metainfo, man page).
set(MOTOSTUNT_APP_ID org.motostunt.MotoStunt)

add_executable(motostunt_icon tools/make_icon.cpp)
target_link_libraries(motostunt_icon PRIVATE engine)
motostunt_warnings(motostunt_icon)

set(MOTOSTUNT_ICON_SIZES 16 32 48 64 128 256)
set(MOTOSTUNT_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(MOTOSTUNT_ICON_FILES)
foreach(size ${MOTOSTUNT_ICON_SIZES})
  list(APPEND MOTOSTUNT_ICON_FILES ${MOTOSTUNT_ICON_DIR}/${size}x${size}.png)
endforeach()
add_custom_command(OUTPUT ${MOTOSTUNT_ICON_FILES}
  COMMAND motostunt_icon ${MOTOSTUNT_ICON_DIR} ${MOTOSTUNT_ICON_SIZES}
  DEPENDS motostunt_icon
  COMMENT "Drawing the icon")
add_custom_target(motostunt_icons ALL DEPENDS ${MOTOSTUNT_ICON_FILES})

configure_file(dist/motostunt.desktop.in ${CMAKE_BINARY_DIR}/dist/${MOTOSTUNT_APP_ID}.desktop @ONLY)
configure_file(dist/motostunt.metainfo.xml.in ${CMAKE_BINARY_DIR}/dist/${MOTOSTUNT_APP_ID}.metainfo.xml @ONLY)
configure_file(dist/motostunt.6.in ${CMAKE_BINARY_DIR}/dist/motostunt.6 @ONLY)

install(TARGETS motostunt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/motostunt)
install(FILES ${CMAKE_BINARY_DIR}/dist/${MOTOSTUNT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/dist/${MOTOSTUNT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/dist/motostunt.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size ${MOTOSTUNT_ICON_SIZES})
  install(FILES ${MOTOSTUNT_ICON_DIR}/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${MOTOSTUNT_APP_ID}.png)
endforeach()
