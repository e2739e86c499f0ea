include_guard(GLOBAL)
# Fetches a pinned npm package tarball into `dir` once (npm pack) and checks it
# against its known SHA-256, so the source tree never holds third-party code.
# `spec` is "name@version"; the tarball's path goes to `out_var`.
function(ume_npm_pack spec sha256 dir out_var)
  string(REGEX REPLACE "^@" "" file_name "${spec}")
  string(REPLACE "/" "-" file_name "${file_name}")
  string(REPLACE "@" "-" file_name "${file_name}")
  set(tarball "${dir}/${file_name}.tgz")
  if(NOT EXISTS "${tarball}")
    find_program(NPM_EXECUTABLE npm REQUIRED)
    file(MAKE_DIRECTORY "${dir}")
    execute_process(COMMAND "${NPM_EXECUTABLE}" pack "${spec}" --silent
      WORKING_DIRECTORY "${dir}"
      RESULT_VARIABLE npm_result ERROR_VARIABLE npm_error)
    if(NOT npm_result EQUAL 0 OR NOT EXISTS "${tarball}")
      message(FATAL_ERROR "npm pack ${spec} failed: ${npm_error}")
    endif()
  endif()
  file(SHA256 "${tarball}" hash)
  if(NOT hash STREQUAL sha256)
    message(FATAL_ERROR "${tarball} has SHA-256 ${hash}, expected ${sha256}")
  endif()
  set(${out_var} "${tarball}" PARENT_SCOPE)
endfunction()
