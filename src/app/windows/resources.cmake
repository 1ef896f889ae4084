# The Windows resources of a program (MinGW builds): the icon, made at build
# time as a multi-size .ico from the program's own PNG icon, the version
# information and the application manifest, compiled with windres.
find_program(VD_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VD_ICOTOOL icotool REQUIRED)

function(vd_add_windows_resources target icon_png)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/windows)
  file(MAKE_DIRECTORY ${out})
  # rsvg-convert scales a PNG drawn through a one-image SVG; it reads the
  # image only from the SVG's own folder.
  set(png ${out}/icon-source.png)
  file(WRITE ${out}/icon.svg.tmp
       "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='256' height='256'>"
       "<image xlink:href='icon-source.png' width='256' height='256'/></svg>\n")
  file(COPY_FILE ${out}/icon.svg.tmp ${out}/icon.svg ONLY_IF_DIFFERENT)
  set(commands COMMAND ${CMAKE_COMMAND} -E copy ${icon_png} ${png})
  set(frames)
  foreach(size 16 20 24 32 40 48 64 128)
    list(APPEND commands COMMAND ${VD_RSVG_CONVERT} -w ${size} -h ${size} ${out}/icon.svg -o ${out}/icon-${size}.png)
    list(APPEND frames ${out}/icon-${size}.png)
  endforeach()
  # The 256-pixel frame goes in as PNG, as Windows Vista and later read it.
  list(APPEND commands COMMAND ${VD_RSVG_CONVERT} -w 256 -h 256 ${out}/icon.svg -o ${out}/icon-256.png)
  set(ico ${out}/${target}.ico)
  add_custom_command(OUTPUT ${ico}
    ${commands}
    COMMAND ${VD_ICOTOOL} -c -o ${ico} ${frames} -r ${out}/icon-256.png
    DEPENDS ${icon_png} ${out}/icon.svg
    COMMENT "Icon ${target}.ico from ${icon_png}"
    VERBATIM)

  set(VD_WIN_ICO ${ico})
  set(VD_WIN_MANIFEST ${out}/${target}.manifest)
  set(VD_WIN_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(VD_WIN_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  configure_file(${here}/vadovada.manifest.in ${VD_WIN_MANIFEST} @ONLY)
  configure_file(${here}/vadovada.rc.in ${out}/${target}.rc @ONLY)
  set_source_files_properties(${out}/${target}.rc PROPERTIES OBJECT_DEPENDS "${ico};${VD_WIN_MANIFEST}")
  target_sources(${target} PRIVATE ${out}/${target}.rc)
endfunction()
