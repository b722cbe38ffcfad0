#pragma once

// Finding and opening ONNX Runtime at run time, so the editor starts and
// edits on a machine without it and only the captions report it missing.
//
// libonnxruntime.so.1 is looked for, in order:
//   1. beside the program (a copied build folder, a portable unpack);
//   2. by its bare name, so the dynamic linker searches the program's run
//      path (where the installed package keeps its private library folder,
//      e.g. $ORIGIN/../lib/ruvo) and then the system's library folders;
//   3. in the build's .deps/onnxruntime/lib, where scripts/setup puts it
//      (compiled in only when RUVO_ORT_BUILD_LIBRARY is set, which the
//      default build does and a package build turns off).
// The first that opens and offers the C API version the headers were built
// against is kept for the rest of the process.

#include <filesystem>
#include <vector>

namespace ruvo::captions::whisper {

std::vector<std::filesystem::path> onnxRuntimeCandidates();

// Opens the library once; later calls are free. Throws std::runtime_error
// saying what was tried when none opens. Any thread.
void ensureOnnxRuntime();

} // namespace ruvo::captions::whisper
