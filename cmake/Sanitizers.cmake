# Sanitizer builds. Each belongs in a build folder of its own: AddressSanitizer
# and ThreadSanitizer cannot share a process.
option(UME_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(UME_SANITIZE_THREAD "Build everything with ThreadSanitizer" OFF)

if(UME_SANITIZE AND UME_SANITIZE_THREAD)
  message(FATAL_ERROR "UME_SANITIZE and UME_SANITIZE_THREAD exclude each other: use one build folder for each")
endif()

if(UME_SANITIZE)
  # No vptr check: it reports inside JavaScriptCore's own code (JSC::VM::~VM),
  # which we cannot fix. It stays in the same list, after -fsanitize=undefined:
  # a -fno-sanitize=vptr in CMAKE_CXX_FLAGS would come first and be overridden.
  set(ume_sanitizer_flags -fsanitize=address,undefined -fno-sanitize=vptr)
elseif(UME_SANITIZE_THREAD)
  set(ume_sanitizer_flags -fsanitize=thread)
else()
  return()
endif()

add_compile_options(${ume_sanitizer_flags} -fno-omit-frame-pointer -fno-sanitize-recover=all)
add_link_options(${ume_sanitizer_flags})
