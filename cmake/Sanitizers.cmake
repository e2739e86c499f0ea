# Sanitizer builds. Each belongs in a build folder of its own: AddressSanitizer
# and ThreadSanitizer cannot share a process.
option(UME_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(UME_SANITIZE_THREAD "Build everything with ThreadSanitizer" OFF)

if(UME_SANITIZE AND UME_SANITIZE_THREAD)
  message(FATAL_ERROR "UME_SANITIZE and UME_SANITIZE_THREAD exclude each other: use one build folder for each")
endif()

set(ume_sanitizer_flags "")
if(UME_SANITIZE)
  # No vptr check: it reports inside JavaScriptCore's own code (JSC::VM::~VM),
  # which we cannot fix. It stays in the same list, after -fsanitize=undefined:
  # a -fno-sanitize=vptr in CMAKE_CXX_FLAGS would come first and be overridden.
  set(ume_sanitizer_flags -fsanitize=address,undefined -fno-sanitize=vptr)
elseif(UME_SANITIZE_THREAD)
  set(ume_sanitizer_flags -fsanitize=thread)
endif()
if(ume_sanitizer_flags)
  add_compile_options(${ume_sanitizer_flags} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(${ume_sanitizer_flags})
endif()

# Builds `targets` without the sanitizers: code that runs inside a process we
# do not build (the engine's web process) cannot bring their runtime along,
# which must be the first library the process loads.
function(ume_without_sanitizers)
  foreach(target IN LISTS ARGN)
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
      get_target_property(options ${target} ${property})
      if(options)
        list(REMOVE_ITEM options ${ume_sanitizer_flags} -fno-sanitize-recover=all)
        set_target_properties(${target} PROPERTIES ${property} "${options}")
      endif()
    endforeach()
  endforeach()
endfunction()
