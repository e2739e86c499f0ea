# The desktop file's Exec= key names the executable as one quoted argument, as
# the Desktop Entry Specification asks: a path holding a space or another
# reserved character then still names the program that opens ume: links.

# `path` as one argument of an Exec= value, with its quotes.
function(desktop_exec_argument out path)
  # Inside double quotes, ", `, $ and \ take a backslash.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${path}")
  # Then the escapes of every string value, read before the quoting: a
  # backslash doubles (the quoting's and the path's own), control characters
  # take their letters.
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "\n" "\\n" quoted "${quoted}")
  string(REPLACE "\t" "\\t" quoted "${quoted}")
  string(REPLACE "\r" "\\r" quoted "${quoted}")
  # % starts a field code.
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

# Configures `template` into `output`; @DESKTOP_EXEC@ there becomes `executable`, quoted.
function(configure_desktop_file template output executable)
  desktop_exec_argument(DESKTOP_EXEC "${executable}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()
