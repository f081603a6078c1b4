# Copies the text content (scenes, templates, animation clips, the catalogue) into the build's
# content dir. Run with -DSRC=... -DOUT=...; folders that do not exist yet are skipped.
foreach(dir scenes templates anims)
  if(EXISTS ${SRC}/${dir})
    file(COPY ${SRC}/${dir} DESTINATION ${OUT})
  endif()
endforeach()
file(COPY ${SRC}/catalogue.json DESTINATION ${OUT})
