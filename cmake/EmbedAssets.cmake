# shell_embed_assets(TARGET <target> FUNCTION <qualified C++ name> OUTPUT <file.cpp>
#                    ENTRIES <path>=<file>... [HASHED <path>...]
#                    [DEPENDS <target or file>...])
#
# Generates OUTPUT at build time with the embed_assets tool and adds it to
# TARGET. OUTPUT defines `const shell::EmbeddedAssets& FUNCTION()`: each file
# Brotli-compressed under its path ("/index.html"), plus a content-security-
# policy script hash for each HASHED path. Call it in the directory that
# creates TARGET; a changed input file or tool regenerates OUTPUT. Entries
# generated in another directory need that directory's target in DEPENDS, so
# they are built first.
function(shell_embed_assets)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;FUNCTION;OUTPUT" "ENTRIES;HASHED;DEPENDS")
  foreach(required TARGET FUNCTION OUTPUT ENTRIES)
    if(NOT arg_${required})
      message(FATAL_ERROR "shell_embed_assets: ${required} is required")
    endif()
  endforeach()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "shell_embed_assets: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()

  set(files)
  foreach(entry IN LISTS arg_ENTRIES)
    string(FIND "${entry}" "=" eq)
    if(eq LESS 1)
      message(FATAL_ERROR "shell_embed_assets: expected <path>=<file>, got \"${entry}\"")
    endif()
    math(EXPR file_start "${eq} + 1")
    string(SUBSTRING "${entry}" ${file_start} -1 file)
    list(APPEND files "${file}")
  endforeach()
  set(hashed_args)
  foreach(path IN LISTS arg_HASHED)
    list(APPEND hashed_args --hashed "${path}")
  endforeach()

  list(LENGTH files count)
  add_custom_command(
    OUTPUT "${arg_OUTPUT}"
    COMMAND embed_assets --output "${arg_OUTPUT}" --function "${arg_FUNCTION}"
            ${hashed_args} ${arg_ENTRIES}
    DEPENDS embed_assets ${files} ${arg_DEPENDS}
    COMMENT "Embedding ${count} files as ${arg_FUNCTION}()"
    VERBATIM)
  target_sources(${arg_TARGET} PRIVATE "${arg_OUTPUT}")
endfunction()
