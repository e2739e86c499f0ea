# Included before the libraries are defined when UME_FUZZ is on: everything is
# built with libFuzzer's coverage, AddressSanitizer and UndefinedBehaviorSanitizer
# (the fuzz targets add libFuzzer itself when they link). -O1 with line tables
# only keeps the build quick and the reports readable.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer -O1 -gline-tables-only)
add_link_options(-fsanitize=address,undefined)
