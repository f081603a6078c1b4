# Fonts for the text engine, copied into the content tree so the app never reads system font paths.
# The bold faces are optional: the engine falls back to the regular ones.
set(BIMZEL_FONT_SOURCE_DIR /usr/share/fonts/truetype/noto CACHE PATH "Directory holding the Noto Sans fonts")
set(BIMZEL_FONT_FILES NotoSans-Regular.ttf NotoSans-Bold.ttf NotoSansArabic-Regular.ttf NotoSansArabic-Bold.ttf)

set(BIMZEL_FONT_OUTPUTS)
foreach(font ${BIMZEL_FONT_FILES})
  set(src ${BIMZEL_FONT_SOURCE_DIR}/${font})
  set(dst ${BIMZEL_CONTENT_OUT}/fonts/${font})
  if(NOT EXISTS ${src})
    message(WARNING "Font ${src} not found (package fonts-noto-core): text using it will fall back to another face")
    continue()
  endif()
  add_custom_command(OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BIMZEL_CONTENT_OUT}/fonts
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dst}
    DEPENDS ${src}
    COMMENT "Copying font ${font}")
  list(APPEND BIMZEL_FONT_OUTPUTS ${dst})
endforeach()
add_custom_target(content_fonts ALL DEPENDS ${BIMZEL_FONT_OUTPUTS})
