# The URL parser's differential corpus: inputs made by generate.mjs and the
# answers of the URL Standard's reference implementation (whatwg-url) and of
# Node's own URL beside them. The reference and its dependencies are pinned
# tarballs, unpacked into a node_modules folder of the build.
# Every includer gets the corpus's path; the rest is done once.
set(URL_CORPUS_JSON "${CMAKE_BINARY_DIR}/url-corpus/corpus.json")
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/NpmPack.cmake)
find_program(NODE_EXECUTABLE node REQUIRED)

set(url_reference_dir "${CMAKE_BINARY_DIR}/_deps/whatwg-url")
set(url_reference_packages
  "whatwg-url@17.3.1" "b0781ba195401f413a23cf6710a6331781ea59809a7a1d42b01792b84f0b8c74"
  "tr46@7.0.0" "71ae6e18972e8cccfb5fe09a5e1a47ad2897e8e13c9c10029168e8fa4a03c71d"
  "punycode@2.3.1" "e4ce59f9fbac44349abab87279ab658f6b4614916bec5e088ae3be9323e193bb"
  "@exodus/bytes@1.16.0" "bc5282c79f68d01e1516385aee4ffbe6ba955f023e685f3cf2fd3ffcb00c8841")
set(url_reference_tarballs)
while(url_reference_packages)
  list(POP_FRONT url_reference_packages spec sha256)
  ume_npm_pack("${spec}" "${sha256}" "${url_reference_dir}" tarball)
  list(APPEND url_reference_tarballs "${tarball}")
  string(REGEX REPLACE "@[^@]*$" "" name "${spec}")
  set(module_dir "${url_reference_dir}/node_modules/${name}")
  if(NOT EXISTS "${module_dir}/package.json")
    set(unpack_dir "${url_reference_dir}/unpack")
    file(REMOVE_RECURSE "${unpack_dir}" "${module_dir}")
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${unpack_dir}")
    get_filename_component(parent_dir "${module_dir}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent_dir}")
    file(RENAME "${unpack_dir}/package" "${module_dir}")
    file(REMOVE_RECURSE "${unpack_dir}")
  endif()
endwhile()

set(url_corpus_generator "${PROJECT_SOURCE_DIR}/tests/unit/util/url-corpus/generate.mjs")
add_custom_command(OUTPUT "${URL_CORPUS_JSON}"
  COMMAND "${NODE_EXECUTABLE}" "${url_corpus_generator}" "${url_reference_dir}" "${URL_CORPUS_JSON}"
  DEPENDS "${url_corpus_generator}" ${url_reference_tarballs}
  COMMENT "Answering the URL corpus with the reference implementation and Node"
  VERBATIM)
add_custom_target(url_corpus DEPENDS "${URL_CORPUS_JSON}")
