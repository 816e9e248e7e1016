# The WebAssembly build with emscripten (Debian's emscripten package), for the web page:
#
#   cmake -S . -B build/web/wasm -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-emscripten.cmake \
#         -DZADSPLASH_WASM_DEPS=<prefix printed by scripts/build-wasm-deps.sh> \
#         [-DZADSPLASH_WASM_THREADS=ON]
#
# scripts/build-web.sh runs it. It is emscripten's own toolchain file, with the libraries
# and headers looked up in the prefix of the libraries built for WebAssembly, and node
# (through scripts/wasm-node.sh) running the programs of CMake's checks.
find_program(ZADSPLASH_EMCC emcc REQUIRED)
get_filename_component(ZADSPLASH_EMSCRIPTEN_ROOT "${ZADSPLASH_EMCC}" REALPATH)
get_filename_component(ZADSPLASH_EMSCRIPTEN_ROOT "${ZADSPLASH_EMSCRIPTEN_ROOT}" DIRECTORY)
include(${ZADSPLASH_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# try_compile projects read this file again and need the same search roots.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZADSPLASH_WASM_DEPS)
if(ZADSPLASH_WASM_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ZADSPLASH_WASM_DEPS})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wasm-node.sh)
