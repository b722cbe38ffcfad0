/*
 * Opens ONNX Runtime with dlopen and hands its C API table to the C++ wrapper. ensureOnnxRuntime
 * holds a mutex while open walks the candidate paths, and keeps the table once one works. It has
 * to succeed before other code creates an Ort object, because the wrapper has no table to call
 * through until then.
 */
#include "onnx_runtime.h"

#include "ort.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace ruvo::captions::whisper {

namespace {

constexpr const char* kLibrary = "libonnxruntime.so.1";

struct Loaded {
    const OrtApi* api = nullptr;
    std::string failure;
};

Loaded open() {
    std::string tried;
    for (const auto& candidate : onnxRuntimeCandidates()) {
        // RTLD_NOW makes unresolved symbols fail here, where the next candidate can still be
        // tried.
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            tried += std::string(tried.empty() ? "" : "; ") + dlerror();
            continue;
        }
        using GetApiBase = const OrtApiBase* (*)();
        const auto base = reinterpret_cast<GetApiBase>(dlsym(handle, "OrtGetApiBase"));
        // GetApi answers null when the library is too old for the headers' version, which counts
        // as a failed candidate.
        const OrtApi* api = base ? base()->GetApi(ORT_API_VERSION) : nullptr;
        // The handle stays open on success, since the table points into the library.
        if (api) return {api, {}};
        tried += std::string(tried.empty() ? "" : "; ") + candidate.string() +
                 " no ofrece la versión " + std::to_string(ORT_API_VERSION) + " de su API";
        dlclose(handle);
    }
    return {nullptr, "No se encontró ONNX Runtime (" + std::string(kLibrary) + "): " + tried};
}

} // namespace

std::vector<std::filesystem::path> onnxRuntimeCandidates() {
    std::vector<std::filesystem::path> candidates;
    if (QCoreApplication::instance())
        candidates.push_back(
            std::filesystem::path(
                QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()) /
            kLibrary);
    candidates.emplace_back(kLibrary);
#ifdef RUVO_ORT_BUILD_LIBRARY
    candidates.emplace_back(RUVO_ORT_BUILD_LIBRARY);
#endif
    return candidates;
}

void ensureOnnxRuntime() {
    // Only success is kept: a library put in place later is found by the
    // next job.
    static std::mutex mutex;
    static const OrtApi* api = nullptr;
    const std::lock_guard lock(mutex);
    if (api) return;
    const Loaded loaded = open();
    if (!loaded.api) throw std::runtime_error(loaded.failure);
    api = loaded.api;
    Ort::InitApi(api);
}

} // namespace ruvo::captions::whisper
