# Generated media: sprite atlases, sound effects, spoken page names, piano notes, music and the
# intro clip. content/ART.md and content/SOUND.md describe the outputs and how each is made.
# Everything is built by the target content_media (in ALL). Intermediate files go to
# ${CMAKE_BINARY_DIR}/media-work; the app reads only ${BIMZEL_CONTENT_OUT}.

set(BIMZEL_MEDIA_DIRS atlas sounds voice notes music video)
set(BIMZEL_MEDIA_SRC ${CMAKE_CURRENT_SOURCE_DIR})
set(BIMZEL_MEDIA_WORK ${CMAKE_BINARY_DIR}/media-work)

# The tests read what content_media makes: build it before them (deferred, because the test
# target is defined after this file is read).
function(bimzel_media_test_deps)
  if(TARGET bimzel_tests)
    add_dependencies(bimzel_tests content_media)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL bimzel_media_test_deps)

if(BIMZEL_CONTENT_FROM)
  # Another build made the media: link them instead of generating them again.
  set(link_cmds)
  foreach(d ${BIMZEL_MEDIA_DIRS})
    list(APPEND link_cmds
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${BIMZEL_CONTENT_OUT}/${d}
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${BIMZEL_CONTENT_FROM}/${d} ${BIMZEL_CONTENT_OUT}/${d})
  endforeach()
  add_custom_target(content_media ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BIMZEL_CONTENT_OUT}
    ${link_cmds}
    COMMENT "Linking media from ${BIMZEL_CONTENT_FROM}"
    VERBATIM)
  return()
endif()

if(NOT BIMZEL_BUILD_CONTENT)
  add_custom_target(content_media COMMENT "Media generation is off (BIMZEL_BUILD_CONTENT=OFF)")
  return()
endif()

# ---------------------------------------------------------------- tools
set(BIMZEL_EMOJI_FONT /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
set(BIMZEL_SOUNDFONT /usr/share/sounds/sf2/FluidR3_GM.sf2)
# The drawings' text uses these fonts; without them librsvg would quietly substitute others.
set(noto /usr/share/fonts/truetype/noto)
foreach(f ${BIMZEL_EMOJI_FONT} ${BIMZEL_SOUNDFONT} ${noto}/NotoSans-Bold.ttf ${noto}/NotoSansArabic-Bold.ttf
          ${noto}/NotoNastaliqUrdu-Bold.ttf)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run tools/setup")
  endif()
endforeach()
# A build that used to link its media from another one (BIMZEL_CONTENT_FROM) must not write
# through those links.
foreach(d ${BIMZEL_MEDIA_DIRS})
  if(IS_SYMLINK ${BIMZEL_CONTENT_OUT}/${d})
    file(REMOVE ${BIMZEL_CONTENT_OUT}/${d})
  endif()
endforeach()
find_program(BIMZEL_ESPEAK espeak-ng REQUIRED)
find_program(BIMZEL_SOX sox REQUIRED)
find_program(BIMZEL_SOXI soxi REQUIRED)
find_program(BIMZEL_OGGENC oggenc REQUIRED)
find_program(BIMZEL_FLUIDSYNTH fluidsynth REQUIRED)
find_program(BIMZEL_FFMPEG ffmpeg REQUIRED)
pkg_check_modules(BIMZEL_ART_LIBS REQUIRED IMPORTED_TARGET librsvg-2.0 cairo freetype2 libpng)

add_executable(artpack ${CMAKE_SOURCE_DIR}/tools/artpack.cpp)
target_link_libraries(artpack PRIVATE PkgConfig::BIMZEL_ART_LIBS Threads::Threads)
add_executable(soundgen ${CMAKE_SOURCE_DIR}/tools/soundgen.cpp)
# Host tools: always optimized, never instrumented (a sanitizer build would only make them slow).
foreach(t artpack soundgen)
  set_target_properties(${t} PROPERTIES COMPILE_OPTIONS "-O2;-Wall;-Wextra" LINK_OPTIONS ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endforeach()

set(W ${BIMZEL_MEDIA_WORK})
set(O ${BIMZEL_CONTENT_OUT})
set(BIMZEL_MEDIA_OUTPUTS)
set(oggenc_opts -Q -s 1)

# ---------------------------------------------------------------- art: SVG drawings + emoji -> atlas
file(GLOB_RECURSE BIMZEL_SVGS CONFIGURE_DEPENDS ${BIMZEL_MEDIA_SRC}/art/*.svg)
list(SORT BIMZEL_SVGS)
set(imgs)
set(seen_names)
foreach(svg ${BIMZEL_SVGS})
  get_filename_component(stem ${svg} NAME_WE)
  if(stem IN_LIST seen_names)
    message(FATAL_ERROR "Two drawings are named ${stem}: sprite names must be unique (${svg})")
  endif()
  list(APPEND seen_names ${stem})
  set(img ${W}/art/${stem}.img)
  add_custom_command(OUTPUT ${img}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${W}/art
    COMMAND artpack render ${svg} ${img}
    DEPENDS artpack ${svg}
    COMMENT "Drawing ${stem}"
    VERBATIM)
  list(APPEND imgs ${img})
endforeach()
set(atlas_json ${O}/atlas/atlas.json)
add_custom_command(OUTPUT ${atlas_json}
  COMMAND artpack pack ${O}/atlas ${BIMZEL_EMOJI_FONT} ${BIMZEL_MEDIA_SRC}/art/emoji.txt ${imgs}
  DEPENDS artpack ${imgs} ${BIMZEL_MEDIA_SRC}/art/emoji.txt ${BIMZEL_EMOJI_FONT}
  COMMENT "Packing the sprite atlas"
  VERBATIM)
list(APPEND BIMZEL_MEDIA_OUTPUTS ${atlas_json})

# Writes DIR/index.json: {"name": seconds} for NAMES (comma separated, relative to DIR, no .ogg)
function(bimzel_sound_index dir names deps)
  string(REPLACE ";" "," joined "${names}")
  add_custom_command(OUTPUT ${dir}/index.json
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DNAMES=${joined} -DSOXI=${BIMZEL_SOXI}
            -P ${CMAKE_SOURCE_DIR}/tools/sound_index.cmake
    DEPENDS ${deps} ${CMAKE_SOURCE_DIR}/tools/sound_index.cmake
    COMMENT "Measuring the clips in ${dir}"
    VERBATIM)
  set(BIMZEL_MEDIA_OUTPUTS ${BIMZEL_MEDIA_OUTPUTS} ${dir}/index.json PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------- sound effects
set(BIMZEL_SFX
  wrongEffect clickObject collision itemMovein objScale itemmoveout ketch placesound eating cart
  train horn monkey monkey2 bird1 bird2 cat1 cat2 treasurebox move move1 truck click babywrong1
  babywrong2 babywrong3 correct1 correct2 correct3 yay circusjmp jmp celbartion windSound handpump
  celebaration2 parrot eatingcelebrate dog rabit wow1 wow2 rabit1x pantring girlmain boymain
  catmain rabitmain chestAppers chestshake)
set(sfx_oggs)
foreach(n ${BIMZEL_SFX})
  set(ogg ${O}/sounds/${n}.ogg)
  add_custom_command(OUTPUT ${ogg}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${W}/sfx ${O}/sounds
    COMMAND soundgen sfx ${n} ${W}/sfx/${n}.wav
    COMMAND ${BIMZEL_OGGENC} ${oggenc_opts} -q 4 -o ${ogg} ${W}/sfx/${n}.wav
    DEPENDS soundgen
    COMMENT "Sound ${n}"
    VERBATIM)
  list(APPEND sfx_oggs ${ogg})
endforeach()
list(APPEND BIMZEL_MEDIA_OUTPUTS ${sfx_oggs})
bimzel_sound_index(${O}/sounds "${BIMZEL_SFX}" "${sfx_oggs}")

# ---------------------------------------------------------------- spoken page names
# content/sound/voice.txt: page <TAB> English words <TAB> Arabic words
set(voice_list ${BIMZEL_MEDIA_SRC}/sound/voice.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${voice_list})
file(STRINGS ${voice_list} voice_lines ENCODING UTF-8)
set(voice_names)
set(voice_oggs)
set(voice_en -v en-us+f3 -s 125 -p 68)
set(voice_ar -v ar+f3 -s 115 -p 68)
foreach(line ${voice_lines})
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${line}")
  list(LENGTH fields nf)
  if(NOT nf EQUAL 3)
    message(FATAL_ERROR "voice.txt: want 'page<TAB>English<TAB>Arabic' in: ${line}")
  endif()
  list(GET fields 0 page)
  foreach(lang en ar)
    if(lang STREQUAL en)
      list(GET fields 1 words)
    else()
      list(GET fields 2 words)
    endif()
    set(raw ${W}/voice/${lang}_${page}.wav)
    set(ogg ${O}/voice/${lang}/${page}.ogg)
    add_custom_command(OUTPUT ${ogg}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${W}/voice ${O}/voice/${lang}
      COMMAND ${BIMZEL_ESPEAK} ${voice_${lang}} -w ${raw} ${words}
      # 48 kHz, leading and trailing silence cut (espeak leaves ~0.3 s), peak -3 dBFS
      COMMAND ${BIMZEL_SOX} -R ${raw} -b 16 ${W}/voice/${lang}_${page}_t.wav
              rate -v 48k silence 1 0.01 -45d reverse silence 1 0.01 -45d reverse pad 0.005 0.02 gain -n -3
      COMMAND ${BIMZEL_OGGENC} ${oggenc_opts} -q 4 -o ${ogg} ${W}/voice/${lang}_${page}_t.wav
      DEPENDS ${voice_list}
      COMMENT "Voice ${lang}/${page}"
      VERBATIM)
    list(APPEND voice_oggs ${ogg})
    list(APPEND voice_names ${lang}/${page})
  endforeach()
endforeach()
list(APPEND BIMZEL_MEDIA_OUTPUTS ${voice_oggs})
bimzel_sound_index(${O}/voice "${voice_names}" "${voice_oggs}")

# ---------------------------------------------------------------- piano and xylophone notes
# name:MIDI key. Each set: name prefix, General MIDI program, seconds held, longest clip.
# "piano" (no prefix) = acoustic grand (GM 0), "xylo_" = xylophone (GM 13).
set(BIMZEL_NOTES C4:60 D4:62 E4:64 F4:65 G4:67 A4:69 B4:71 C5:72 D5:74 E5:76)
set(note_oggs)
set(note_names)
foreach(note_set "piano:0:1.2:1.5" "xylo_:13:0.6:1.2")
  string(REPLACE ":" ";" set_fields "${note_set}")
  list(GET set_fields 0 prefix)
  if(prefix STREQUAL "piano")
    set(prefix "")
  endif()
  list(GET set_fields 1 program)
  list(GET set_fields 2 hold)
  list(GET set_fields 3 maxlen)
  foreach(note ${BIMZEL_NOTES})
    string(REPLACE ":" ";" nk "${note}")
    list(GET nk 0 nname)
    list(GET nk 1 key)
    set(base ${W}/notes/${prefix}${nname})
    set(ogg ${O}/notes/${prefix}${nname}.ogg)
    add_custom_command(OUTPUT ${ogg}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${W}/notes ${O}/notes
      COMMAND soundgen note ${program} ${key} ${hold} ${base}.mid
      COMMAND ${BIMZEL_FLUIDSYNTH} -ni -q -g 1.0 -r 48000 -F ${base}_raw.wav ${BIMZEL_SOUNDFONT} ${base}.mid
      COMMAND soundgen finish ${base}_raw.wav ${base}.wav ${maxlen} 0.4
      COMMAND ${BIMZEL_OGGENC} ${oggenc_opts} -q 4 -o ${ogg} ${base}.wav
      DEPENDS soundgen
      COMMENT "Note ${prefix}${nname}"
      VERBATIM)
    list(APPEND note_oggs ${ogg})
    list(APPEND note_names ${prefix}${nname})
  endforeach()
endforeach()
list(APPEND BIMZEL_MEDIA_OUTPUTS ${note_oggs})
bimzel_sound_index(${O}/notes "${note_names}" "${note_oggs}")

# ---------------------------------------------------------------- music (text scores -> MIDI -> fluidsynth)
function(bimzel_music score out_ogg)
  get_filename_component(name ${score} NAME_WE)
  set(base ${W}/music/${name})
  get_filename_component(odir ${out_ogg} DIRECTORY)
  add_custom_command(OUTPUT ${out_ogg}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${W}/music ${odir}
    COMMAND soundgen midi ${score} ${base}.mid
    COMMAND ${BIMZEL_FLUIDSYNTH} -ni -q -g 1.0 -r 48000 -F ${base}_raw.wav ${BIMZEL_SOUNDFONT} ${base}.mid
    COMMAND soundgen music ${score} ${base}_raw.wav ${base}.wav
    COMMAND ${BIMZEL_OGGENC} ${oggenc_opts} -q 3 -o ${out_ogg} ${base}.wav
    DEPENDS soundgen ${score}
    COMMENT "Music ${name}"
    VERBATIM)
endfunction()
set(BIMZEL_MUSIC menu dance lullaby1 lullaby2 lullaby3 celebrate)
set(music_oggs)
foreach(m ${BIMZEL_MUSIC})
  bimzel_music(${BIMZEL_MEDIA_SRC}/sound/music/${m}.txt ${O}/music/${m}.ogg)
  list(APPEND music_oggs ${O}/music/${m}.ogg)
endforeach()
list(APPEND BIMZEL_MEDIA_OUTPUTS ${music_oggs})
bimzel_sound_index(${O}/music "${BIMZEL_MUSIC}" "${music_oggs}")

# ---------------------------------------------------------------- intro clip
set(intro_parts bg/bg_sky ui/logo reward/star reward/sparkle scenery/cloud)
set(intro_svgs)
foreach(p ${intro_parts})
  list(APPEND intro_svgs ${BIMZEL_MEDIA_SRC}/art/${p}.svg)
endforeach()
add_custom_command(OUTPUT ${O}/video/intro.webm ${O}/video/index.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${O}/video
  COMMAND artpack intro ${O}/video/intro.webm ${O}/video/index.json ${intro_svgs}
  DEPENDS artpack ${intro_svgs}
  COMMENT "Intro video"
  VERBATIM)
bimzel_music(${BIMZEL_MEDIA_SRC}/sound/music/intro.txt ${O}/video/intro.ogg)
list(APPEND BIMZEL_MEDIA_OUTPUTS ${O}/video/intro.webm ${O}/video/index.json ${O}/video/intro.ogg)

add_custom_target(content_media ALL DEPENDS ${BIMZEL_MEDIA_OUTPUTS})
