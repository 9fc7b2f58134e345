# The suite's artwork, drawn by scripts/make-artwork.sh and kept in git. The
# windows name the logos and icons without a file extension, so every
# file gets an alias; the backgrounds keep theirs because the style sheet
# names them with it.
set(_art ${CMAKE_CURRENT_LIST_DIR})

set(_logos ${_art}/logo/tessaris.png ${_art}/logo/quorvane.png)

set(_panel_icons)
foreach(icon backup restore message internet credits clock alarm contact_us contacts)
    list(APPEND _panel_icons ${_art}/cp/cp_${icon}.png)
endforeach()

# The command buttons of the book windows.
set(_command_icons)
foreach(icon add delete cut copy paste send_sms)
    list(APPEND _command_icons ${_art}/command/${icon}.png)
endforeach()

set(_backgrounds ${_art}/bg/right.png ${_art}/bg/left.png ${_art}/bg/wait_animation.gif)

foreach(file ${_logos} ${_panel_icons} ${_command_icons})
    get_filename_component(alias ${file} NAME_WE)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
endforeach()
foreach(file ${_backgrounds})
    get_filename_component(alias ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
endforeach()

qt_add_resources(tessaris_ui tessaris_logos PREFIX "/logo" FILES ${_logos})
qt_add_resources(tessaris_ui tessaris_panel_icons PREFIX "/cp" FILES ${_panel_icons})
qt_add_resources(tessaris_ui tessaris_command_icons PREFIX "/command" FILES ${_command_icons})
qt_add_resources(tessaris_ui tessaris_backgrounds PREFIX "/bg/icons" FILES ${_backgrounds})

unset(_art)
unset(_logos)
unset(_panel_icons)
unset(_command_icons)
unset(_backgrounds)
