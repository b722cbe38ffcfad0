#pragma once

// ONNX Runtime's C++ API without static initialisation: the library is
// opened at run time (onnx_runtime.h), so nothing may touch it before.
#define ORT_API_MANUAL_INIT
#include <onnxruntime_cxx_api.h>
#undef ORT_API_MANUAL_INIT
